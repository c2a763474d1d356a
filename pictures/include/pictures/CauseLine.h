#pragma once
// The cause line that ends an error text: "Reason : ", the cause in plain
// words, and ".", in the user's language (translation context
// "PictureFiles"). The one home of that line for the load and save errors
// and the command line's error lines. The line break before it is the
// caller's, and so is leaving the line out when no cause is known.

#include <QString>
#include <string>
#include <string_view>

namespace quarrow::pictures {

// cause: the cause without a final full stop, such as the system's error
// text or a decoder's reason.
QString CauseLine(const QString& cause);

// The same in UTF-8: cause (std::strerror's text, say) goes in byte for byte.
std::string CauseLine(std::string_view cause);
inline std::string CauseLine(const char* cause) { return CauseLine(std::string_view(cause)); }

}  // namespace quarrow::pictures
