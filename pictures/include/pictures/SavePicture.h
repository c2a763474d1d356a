#pragma once
// Writing pictures as BMP or PNG: atomic, verified before anything is
// replaced, with every failure and its cause kept as a value until the one
// function that turns it into the user's text.

#include <QByteArray>
#include <QImage>
#include <QString>
#include <string>

namespace quarrow::pictures {

// The file types Save Picture As writes. BMP is the first and the default.
enum class SaveType {
  Bmp,  // 24-bit, as Qt's BMP writer makes it
  Png,  // 8-bit RGB, no alpha, not interlaced
};

enum class SaveError {
  None,
  CannotWrite,      // the folder, the new file, its flush or its rename failed
  NotARegularFile,  // the name is, or links to, a folder, a device, a pipe or a socket
  UnsafeLink,       // a link that the protected-links rule would not follow
  VerifyFailed,     // the new file does not read back as the picture
};

// How a save ended. cause is the errno of the call that failed (for example
// ENOSPC, EACCES), 0 when no system error is behind it.
struct SaveResult {
  SaveError error = SaveError::None;
  int cause = 0;

  bool ok() const { return error == SaveError::None; }
  friend bool operator==(const SaveResult&, const SaveResult&) = default;
  friend bool operator==(const SaveResult& result, SaveError error) { return result.error == error; }
};

// Writes image under path as type. What reaches the disk is first written to
// a temporary file in the target's folder (unnamed where the system offers
// it), flushed, read back from that file and compared on all 8 bits of every
// channel, and only then renamed over the name. Only a regular file is ever
// replaced: it keeps its mode exactly, and its owner and group where this
// user may set them. A link is followed only where Linux's protected-links
// rule allows; the file it leads to is replaced and the link stays. On any
// failure a file that was there before is left as it was (same bytes, same
// inode) and no temporary file remains. Any image format is saved as RGB32.
// native_path is the name's bytes exactly (LoadPicture.h, "File names").
SaveResult SavePicture(const QImage& image, const QByteArray& native_path, SaveType type = SaveType::Bmp);
SaveResult SavePicture(const QImage& image, const QString& path, SaveType type = SaveType::Bmp);

// The name a save of type writes for the name typed in the save dialog (or
// given on the command line): trimmed of leading and trailing spaces, with
// ".bmp" or ".png" appended unless its last four characters are that suffix
// in any case. A blank name gives the empty string: nothing is to be written.
// A name it gives comes back unchanged.
QString SavePath(const QString& dialog_name, SaveType type);

// The type a name is written as on the command line: PNG when its last four
// bytes are ".png" in any case, BMP otherwise.
SaveType SaveTypeForName(const QByteArray& native_path);

// The box texts (UTF-8, CR LF line breaks, in the user's language) of a
// save. A failed save: the save error, then a line "Reason : " with the
// cause in plain words (the system's error text for a system error) and
// ".", unless no cause is known.
std::string SaveErrorText(const SaveResult& failed);
// A done save, naming where the picture went.
std::string SavedText(const QString& path);
// The name's bytes as they are, which need not be UTF-8: a terminal shows
// them escaped.
std::string SavedText(const QByteArray& native_path);

}  // namespace quarrow::pictures
