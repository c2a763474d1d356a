#pragma once
// How the loader picks Qt's reader for a file, and how the header's size is
// read with the same choice: by the signature of its first bytes, else by
// the name's suffix, else by content.

#include <QByteArray>
#include <QImageReader>
#include <QIODevice>
#include <memory>

namespace quarrow::pictures {

// The format of a file whose first bytes carry an unmistakable signature;
// empty for the rest, which the name and then the content decide.
QByteArray FormatBySignature(const QByteArray& head);

// A reader over device (open for reading, at its start) for the file named
// native_path whose first bytes are head. Only the signed format's handler
// is asked when there is a signature, as finding one by content loads every
// image plugin there is; formats such as TGA have none, so the suffix is
// offered next, then the content decides. Never null; the device is left
// at its start for the reader.
std::unique_ptr<QImageReader> ChooseReader(QIODevice& device, const QByteArray& head, const QByteArray& native_path);

}  // namespace quarrow::pictures
