#pragma once
// Fixture pictures and files the picture tests make in code: noise pictures,
// whole-file reads and writes, and hand-made PNG starts.

#include <QByteArray>
#include <QImage>
#include <QString>
#include <cstdint>

namespace quarrow::testing {

// A width x height RGB32 picture of opaque pixels in random colours; the same
// seed always gives the same picture.
QImage NoiseImage(int width, int height, unsigned seed);

// Every byte of the file at path; empty when it cannot be opened.
QByteArray ReadAll(const QString& path);

// Writes bytes as the whole file at path, creating or replacing it. A file
// that cannot be opened or written records a fatal test failure naming the
// path; the caller goes on unless it checks (ASSERT_NO_FATAL_FAILURE).
void WriteBytes(const QString& path, const QByteArray& bytes);

// A well-formed PNG start whose header claims width x height (8-bit RGB, no
// interlace), followed by a token of image data and the end chunk: enough
// for a reader to report the size, but the pixels are not there.
QByteArray PngHeaderClaiming(std::uint32_t width, std::uint32_t height);

}  // namespace quarrow::testing
