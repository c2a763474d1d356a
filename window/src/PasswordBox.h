#pragma once
// txtPassword: a line edit whose characters never reach assistive
// technology. To it, and to every program listening on the accessibility
// bus, the box is a password text whose text, whatever the echo mode (the
// eye shows the password on screen only), is one mask character for each
// character typed: every text change it reports, every text it answers
// and its value carry masks, never a character of the password. The
// masks are the ones the box shows while it masks.

#include <QLineEdit>
#include <QStyle>

namespace quarrow::window {

class PasswordBox final : public QLineEdit {
  Q_OBJECT
 public:
  explicit PasswordBox(QWidget* parent = nullptr);

  // The mask character the box shows while it masks.
  QChar MaskCharacter() const {
    return QChar(static_cast<char16_t>(style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, this)));
  }
  // count mask characters.
  QString Masked(qsizetype count) const { return QString(count, MaskCharacter()); }
  // Where the text cursor is drawn, in the box's coordinates.
  QRect CursorRect() const { return cursorRect(); }
};

}  // namespace quarrow::window
