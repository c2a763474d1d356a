#include "HandMadePictures.h"

#include <zlib.h>

#include <QFile>
#include <QtEndian>
#include <algorithm>
#include <unordered_map>

namespace quarrow::testing {

void Put16(QByteArray& out, std::uint32_t v) {
  out.append(static_cast<char>(v & 0xFF));
  out.append(static_cast<char>((v >> 8) & 0xFF));
}
void Put32(QByteArray& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

namespace {

void PutBig32(QByteArray& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.append(static_cast<char>((v >> shift) & 0xFF));
}

bool WriteChunk(QFile& file, const char* type, const QByteArray& data) {
  QByteArray chunk;
  PutBig32(chunk, static_cast<std::uint32_t>(data.size()));
  chunk.append(type, 4);
  chunk.append(data);
  const uLong crc = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(chunk.constData() + 4),
                          static_cast<uInt>(chunk.size() - 4));
  PutBig32(chunk, static_cast<std::uint32_t>(crc));
  return file.write(chunk) == chunk.size();
}

// Adam7: first column, column step, first row, row step of each pass.
constexpr int kPass[7][4] = {{0, 8, 0, 8}, {4, 8, 0, 8}, {0, 4, 4, 8}, {2, 4, 0, 4},
                             {0, 2, 2, 4}, {1, 2, 0, 2}, {0, 1, 1, 2}};

}  // namespace

int PngChannels(int colour_type) {
  switch (colour_type) {
    case 0:
      return 1;
    case 2:
      return 3;
    case 4:
      return 2;
    case 6:
      return 4;
    default:
      return 0;
  }
}

bool WritePng(const QString& path, const PngLayout& layout, const PngRow& row) {
  const int channels = PngChannels(layout.colour_type);
  if (channels == 0) return false;
  if (layout.bit_depth < 8 && (layout.colour_type != 0 || 8 % layout.bit_depth != 0)) return false;
  const int bytes_per_sample = std::max(1, layout.bit_depth / 8);
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write("\x89PNG\r\n\x1a\n", 8) != 8) return false;
  QByteArray ihdr;
  PutBig32(ihdr, static_cast<std::uint32_t>(layout.width));
  PutBig32(ihdr, static_cast<std::uint32_t>(layout.height));
  ihdr.append(static_cast<char>(layout.bit_depth));
  ihdr.append(static_cast<char>(layout.colour_type));
  ihdr.append('\0');
  ihdr.append('\0');
  ihdr.append(layout.interlaced ? '\1' : '\0');
  if (!WriteChunk(file, "IHDR", ihdr)) return false;

  z_stream z{};
  if (deflateInit(&z, 1) != Z_OK) return false;
  QByteArray out(1 << 18, '\0');
  // Compresses what z holds and writes it out as IDAT chunks; false when
  // the compression or a write fails.
  auto drain = [&](int flush) {
    do {
      z.next_out = reinterpret_cast<Bytef*>(out.data());
      z.avail_out = static_cast<uInt>(out.size());
      const int r = deflate(&z, flush);
      if (r == Z_STREAM_ERROR) return false;
      const qsizetype made = out.size() - static_cast<qsizetype>(z.avail_out);
      if (made > 0 && !WriteChunk(file, "IDAT", out.left(made))) return false;
      if (flush == Z_FINISH && r == Z_STREAM_END) return true;
    } while (z.avail_out == 0 || flush == Z_FINISH);
    return true;
  };
  std::vector<std::uint16_t> samples(static_cast<std::size_t>(layout.width) * channels);
  std::vector<unsigned char> line(1 + samples.size() * bytes_per_sample);
  // Writes the pixels of row y from column `first`, `step` apart, as one
  // scanline (filter type 0).
  auto put_line = [&](int y, int first, int step) {
    row(y, samples);
    std::size_t at = 0;
    line[at++] = 0;
    if (layout.bit_depth < 8) {
      // Samples packed from the high bits of each byte.
      int held = 0;
      unsigned byte = 0;
      for (int x = first; x < layout.width; x += step) {
        byte = byte << layout.bit_depth | (samples[static_cast<std::size_t>(x)] & ((1u << layout.bit_depth) - 1));
        held += layout.bit_depth;
        if (held == 8) {
          line[at++] = static_cast<unsigned char>(byte);
          held = 0;
          byte = 0;
        }
      }
      if (held > 0) line[at++] = static_cast<unsigned char>(byte << (8 - held));
    } else {
      for (int x = first; x < layout.width; x += step) {
        const std::uint16_t* pixel = samples.data() + static_cast<std::size_t>(x) * channels;
        for (int c = 0; c < channels; ++c) {
          if (bytes_per_sample == 2) line[at++] = static_cast<unsigned char>(pixel[c] >> 8);
          line[at++] = static_cast<unsigned char>(pixel[c] & 0xFF);
        }
      }
    }
    z.next_in = line.data();
    z.avail_in = static_cast<uInt>(at);
    return drain(Z_NO_FLUSH);
  };
  bool written = true;
  if (layout.interlaced) {
    for (const auto& pass : kPass) {
      if (pass[0] >= layout.width) continue;
      for (int y = pass[2]; written && y < layout.height; y += pass[3]) written = put_line(y, pass[0], pass[1]);
    }
  } else {
    for (int y = 0; written && y < layout.height; ++y) written = put_line(y, 0, 1);
  }
  written = written && drain(Z_FINISH);
  deflateEnd(&z);
  return written && WriteChunk(file, "IEND", {});
}

QByteArray LzwGif(const std::vector<std::uint8_t>& indexes, int width, int height, const std::vector<QRgb>& palette,
                  bool clear_when_full, bool interlaced) {
  int bits = 1;
  while ((1 << bits) < static_cast<int>(palette.size())) ++bits;
  QByteArray out("GIF89a");
  Put16(out, static_cast<std::uint32_t>(width));
  Put16(out, static_cast<std::uint32_t>(height));
  out.append(static_cast<char>(0x80 | (bits - 1)));
  out.append('\0');
  out.append('\0');
  for (int i = 0; i < (1 << bits); ++i) {
    const QRgb c = i < static_cast<int>(palette.size()) ? palette[static_cast<std::size_t>(i)] : 0;
    out.append(static_cast<char>(qRed(c)));
    out.append(static_cast<char>(qGreen(c)));
    out.append(static_cast<char>(qBlue(c)));
  }
  out.append(',');
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, static_cast<std::uint32_t>(width));
  Put16(out, static_cast<std::uint32_t>(height));
  out.append(interlaced ? '\x40' : '\0');
  const int minimum = std::max(2, bits);
  out.append(static_cast<char>(minimum));

  std::vector<std::uint8_t> stream;
  stream.reserve(indexes.size());
  if (interlaced) {
    constexpr int kRows[4][2] = {{0, 8}, {4, 8}, {2, 4}, {1, 2}};
    for (const auto& pass : kRows) {
      for (int y = pass[0]; y < height; y += pass[1]) {
        stream.insert(stream.end(), indexes.begin() + std::ptrdiff_t{y} * width,
                      indexes.begin() + std::ptrdiff_t{y + 1} * width);
      }
    }
  } else {
    stream = indexes;
  }

  QByteArray data;
  std::uint32_t held = 0;
  int count = 0;
  int size = minimum + 1;
  auto put_code = [&](int code) {
    held |= static_cast<std::uint32_t>(code) << count;
    count += size;
    while (count >= 8) {
      data.append(static_cast<char>(held & 0xFF));
      held >>= 8;
      count -= 8;
    }
  };
  const int clear = 1 << minimum;
  int next = clear + 2;
  std::unordered_map<std::uint32_t, int> table;
  put_code(clear);
  int prefix = stream.empty() ? 0 : stream[0];
  for (std::size_t i = 1; i < stream.size(); ++i) {
    const int k = stream[i];
    const std::uint32_t key = static_cast<std::uint32_t>(prefix) << 8 | static_cast<std::uint32_t>(k);
    if (const auto found = table.find(key); found != table.end()) {
      prefix = found->second;
      continue;
    }
    put_code(prefix);
    if (next < 4096) {
      table.emplace(key, next++);
      // The decoder's table is one entry behind; it widens its codes after
      // the one that fills the current width.
      if (next > (1 << size) && size < 12) ++size;
    } else if (clear_when_full) {
      put_code(clear);
      table.clear();
      next = clear + 2;
      size = minimum + 1;
    }
    prefix = k;
  }
  put_code(prefix);
  put_code(clear + 1);
  if (count > 0) data.append(static_cast<char>(held & 0xFF));
  for (qsizetype at = 0; at < data.size(); at += 255) {
    const QByteArray block = data.mid(at, 255);
    out.append(static_cast<char>(block.size()));
    out.append(block);
  }
  out.append('\0');
  out.append(';');
  return out;
}

QByteArray Os2Bmp(const QImage& picture) {
  const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
  const int row_bytes = (rgb.width() * 3 + 3) / 4 * 4;
  const std::uint32_t offset = 14 + 12;
  QByteArray out("BM");
  Put32(out, offset + static_cast<std::uint32_t>(row_bytes * rgb.height()));
  Put32(out, 0);
  Put32(out, offset);
  Put32(out, 12);
  Put16(out, static_cast<std::uint32_t>(rgb.width()));
  Put16(out, static_cast<std::uint32_t>(rgb.height()));
  Put16(out, 1);
  Put16(out, 24);
  for (int y = rgb.height() - 1; y >= 0; --y) {
    const auto* p = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
    QByteArray row;
    for (int x = 0; x < rgb.width(); ++x) {
      row.append(static_cast<char>(qBlue(p[x])));
      row.append(static_cast<char>(qGreen(p[x])));
      row.append(static_cast<char>(qRed(p[x])));
    }
    row.append(QByteArray(row_bytes - row.size(), '\0'));
    out.append(row);
  }
  return out;
}

QByteArray RunLengthBmp(const std::vector<std::uint8_t>& indexes, int width, int height,
                        const std::vector<QRgb>& palette, bool four_bits) {
  QByteArray data;
  for (int y = height - 1; y >= 0; --y) {
    const std::uint8_t* row = indexes.data() + std::ptrdiff_t{y} * width;
    int x = 0;
    while (x < width) {
      int run = 1;
      while (x + run < width && run < 255 && row[x + run] == row[x]) ++run;
      if (run >= 2) {
        data.append(static_cast<char>(run));
        data.append(static_cast<char>(four_bits ? (row[x] << 4 | row[x]) : row[x]));
        x += run;
        continue;
      }
      // Pixels that do not repeat, up to where a run starts.
      int literal = 1;
      while (x + literal < width && literal < 254 &&
             !(x + literal + 1 < width && row[x + literal] == row[x + literal + 1])) {
        ++literal;
      }
      if (literal < 3) {
        data.append('\x01');
        data.append(static_cast<char>(four_bits ? (row[x] << 4 | row[x]) : row[x]));
        x += 1;
        continue;
      }
      data.append('\0');
      data.append(static_cast<char>(literal));
      QByteArray group;
      for (int i = 0; i < literal; i += four_bits ? 2 : 1) {
        if (four_bits) {
          const int low = i + 1 < literal ? row[x + i + 1] : 0;
          group.append(static_cast<char>(row[x + i] << 4 | low));
        } else {
          group.append(static_cast<char>(row[x + i]));
        }
      }
      if (group.size() % 2 != 0) group.append('\0');
      data.append(group);
      x += literal;
    }
    if (y > 0) data.append("\0\0", 2);
  }
  data.append("\0\1", 2);

  const int colours = four_bits ? 16 : 256;
  const std::uint32_t offset = 14 + 40 + 4 * colours;
  QByteArray out("BM");
  Put32(out, offset + static_cast<std::uint32_t>(data.size()));
  Put32(out, 0);
  Put32(out, offset);
  Put32(out, 40);
  Put32(out, static_cast<std::uint32_t>(width));
  Put32(out, static_cast<std::uint32_t>(height));
  Put16(out, 1);
  Put16(out, four_bits ? 4 : 8);
  Put32(out, four_bits ? 2 : 1);
  Put32(out, static_cast<std::uint32_t>(data.size()));
  Put32(out, 2835);
  Put32(out, 2835);
  Put32(out, static_cast<std::uint32_t>(colours));
  Put32(out, 0);
  for (int i = 0; i < colours; ++i) {
    const QRgb c = i < static_cast<int>(palette.size()) ? palette[static_cast<std::size_t>(i)] : 0;
    out.append(static_cast<char>(qBlue(c)));
    out.append(static_cast<char>(qGreen(c)));
    out.append(static_cast<char>(qRed(c)));
    out.append('\0');
  }
  out.append(data);
  return out;
}

namespace {

QByteArray Segment(int marker, const QByteArray& payload) {
  QByteArray out;
  out.append('\xFF');
  out.append(static_cast<char>(marker));
  out.append(static_cast<char>((payload.size() + 2) >> 8));
  out.append(static_cast<char>((payload.size() + 2) & 0xFF));
  out.append(payload);
  return out;
}

// The start, a quantisation table of ones, a grey frame header (marker
// frame), and a DC and an AC table that each hold one code of one bit (DC:
// no difference; AC: end of block).
QByteArray GreyJpegStart(int frame, int width, int height) {
  QByteArray out("\xFF\xD8", 2);
  out.append(Segment(0xDB, QByteArray(1, '\0') + QByteArray(64, '\x01')));
  QByteArray sof;
  sof.append('\x08');
  sof.append(static_cast<char>(height >> 8));
  sof.append(static_cast<char>(height & 0xFF));
  sof.append(static_cast<char>(width >> 8));
  sof.append(static_cast<char>(width & 0xFF));
  sof.append("\x01\x01\x11\x00", 4);
  out.append(Segment(frame, sof));
  QByteArray one_code(16, '\0');
  one_code[0] = 1;
  out.append(Segment(0xC4, QByteArray(1, '\x00') + one_code + QByteArray(1, '\x00')));
  out.append(Segment(0xC4, QByteArray(1, '\x10') + one_code + QByteArray(1, '\x00')));
  return out;
}

// Coded data of `bits` zero bits, padded with ones to a whole byte.
QByteArray ZeroBits(qint64 bits) {
  QByteArray data(static_cast<qsizetype>(bits / 8), '\0');
  if (bits % 8 != 0) data.append(static_cast<char>(0xFF >> (bits % 8)));
  return data;
}

}  // namespace

QByteArray ProgressiveJpeg(int width, int height, int scans, bool empty_scans) {
  QByteArray out = GreyJpegStart(0xC2, width, height);
  const qint64 blocks = qint64{(width + 7) / 8} * ((height + 7) / 8);
  const QByteArray data = empty_scans ? QByteArray() : ZeroBits(blocks);
  for (int s = 0; s < scans; ++s) {
    // One component; DC only first (coefficients 0..0), then 1..63.
    out.append(
        Segment(0xDA, s == 0 ? QByteArray("\x01\x01\x00\x00\x00\x00", 6) : QByteArray("\x01\x01\x00\x01\x3F\x00", 6)));
    out.append(data);
  }
  out.append("\xFF\xD9", 2);
  return out;
}

QByteArray SequentialJpeg(int width, int height, qint64 data_bytes) {
  QByteArray out = GreyJpegStart(0xC0, width, height);
  out.append(Segment(0xDA, QByteArray("\x01\x01\x00\x00\x3F\x00", 6)));
  out.append(ZeroBits(data_bytes * 8));
  out.append("\xFF\xD9", 2);
  return out;
}

}  // namespace quarrow::testing

namespace quarrow::testing {

QByteArray PngHeaderOnly(std::uint32_t width, std::uint32_t height) {
  QByteArray ihdr;
  PutBig32(ihdr, width);
  PutBig32(ihdr, height);
  ihdr.append("\x08\x02\x00\x00\x00", 5);
  QByteArray out("\x89PNG\r\n\x1a\n", 8);
  PutBig32(out, static_cast<std::uint32_t>(ihdr.size()));
  const QByteArray typed = "IHDR" + ihdr;
  out.append(typed);
  PutBig32(out, static_cast<std::uint32_t>(
                    crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(typed.constData()),
                          static_cast<uInt>(typed.size()))));
  return out;
}

namespace {

QByteArray PngChunk(const char* type, const QByteArray& data) {
  QByteArray out;
  PutBig32(out, static_cast<std::uint32_t>(data.size()));
  const QByteArray typed = QByteArray(type, 4) + data;
  out.append(typed);
  PutBig32(out, static_cast<std::uint32_t>(crc32(crc32(0L, Z_NULL, 0),
                                                 reinterpret_cast<const Bytef*>(typed.constData()),
                                                 static_cast<uInt>(typed.size()))));
  return out;
}

}  // namespace

QByteArray LoopingMng(std::uint32_t rounds) {
  QByteArray header;
  for (const std::uint32_t v : {64u, 64u, 1u, 0u, 0u, 0u, 1u}) PutBig32(header, v);
  QByteArray loop(1, '\0');
  PutBig32(loop, rounds);
  return QByteArray("\x8aMNG\r\n\x1a\n", 8) + PngChunk("MHDR", header) + PngChunk("LOOP", loop) +
         PngChunk("ENDL", QByteArray(1, '\0'));
}

QByteArray JpegOfProcess(int frame, int width, int height, qint64 data_bytes) {
  QByteArray out = GreyJpegStart(frame, width, height);
  // Spectral selection 0..0 for the progressive processes, 0..63 for the
  // sequential ones.
  const bool progressive = frame == 0xC2 || frame == 0xC6 || frame == 0xCA || frame == 0xCE;
  out.append(Segment(0xDA, progressive ? QByteArray("\x01\x01\x00\x00\x00\x00", 6)
                                       : QByteArray("\x01\x01\x00\x00\x3F\x00", 6)));
  out.append(QByteArray(static_cast<qsizetype>(data_bytes), '\0'));
  out.append("\xFF\xD9", 2);
  return out;
}

QByteArray ProgressiveJpegFrame(int width, int height, int components, qint64 data_bytes) {
  QByteArray out("\xFF\xD8", 2);
  out.append(Segment(0xDB, QByteArray(1, '\0') + QByteArray(64, '\x01')));
  QByteArray sof;
  sof.append('\x08');
  sof.append(static_cast<char>(height >> 8));
  sof.append(static_cast<char>(height & 0xFF));
  sof.append(static_cast<char>(width >> 8));
  sof.append(static_cast<char>(width & 0xFF));
  sof.append(static_cast<char>(components));
  for (int c = 1; c <= components; ++c) {
    sof.append(static_cast<char>(c));
    sof.append('\x11');
    sof.append('\0');
  }
  out.append(Segment(0xC2, sof));
  QByteArray one_code(16, '\0');
  one_code[0] = 1;
  out.append(Segment(0xC4, QByteArray(1, '\x00') + one_code + QByteArray(1, '\x00')));
  QByteArray sos;
  sos.append(static_cast<char>(components));
  for (int c = 1; c <= components; ++c) {
    sos.append(static_cast<char>(c));
    sos.append('\0');
  }
  sos.append("\x00\x00\x00", 3);
  out.append(Segment(0xDA, sos));
  out.append(QByteArray(static_cast<qsizetype>(data_bytes), '\0'));
  out.append("\xFF\xD9", 2);
  return out;
}

QByteArray ManySampleTiff(std::uint32_t width, std::uint32_t height, int samples, std::uint32_t rows_per_strip,
                          qint64 data_bytes) {
  // The strips' data, each the Deflate stream of its zero samples.
  const std::uint32_t strips = (height + rows_per_strip - 1) / rows_per_strip;
  std::vector<QByteArray> data;
  if (data_bytes >= 0) {
    // One strip's stream of a megabyte of zeros, cut.
    const QByteArray zeros(1 << 20, '\0');
    QByteArray packed(static_cast<qsizetype>(compressBound(zeros.size())), '\0');
    uLongf length = static_cast<uLongf>(packed.size());
    compress2(reinterpret_cast<Bytef*>(packed.data()), &length, reinterpret_cast<const Bytef*>(zeros.constData()),
              static_cast<uLong>(zeros.size()), 9);
    data.push_back(packed.left(std::min<qsizetype>(static_cast<qsizetype>(length), data_bytes)));
  } else {
    for (std::uint32_t s = 0; s < strips; ++s) {
      const std::uint32_t rows = std::min(rows_per_strip, height - s * rows_per_strip);
      const QByteArray zeros(static_cast<qsizetype>(qint64{width} * rows * samples), '\0');
      QByteArray packed(static_cast<qsizetype>(compressBound(static_cast<uLong>(zeros.size()))), '\0');
      uLongf length = static_cast<uLongf>(packed.size());
      compress2(reinterpret_cast<Bytef*>(packed.data()), &length, reinterpret_cast<const Bytef*>(zeros.constData()),
                static_cast<uLong>(zeros.size()), 9);
      data.push_back(packed.left(static_cast<qsizetype>(length)));
    }
  }
  struct Entry {
    std::uint16_t tag, type;
    std::uint32_t count, value;
  };
  const auto count = static_cast<std::uint32_t>(data.size());
  const bool extra = samples > 1;
  const std::uint16_t entries = extra ? 12 : 11;
  // After the directory: the bits of each sample, the extra samples' kinds,
  // the strips' offsets and byte counts, then the strips.
  std::uint32_t at = 8 + 2 + entries * 12u + 4;
  const std::uint32_t bits_at = at;
  if (samples > 2) at += 2u * static_cast<std::uint32_t>(samples);
  const std::uint32_t extra_at = at;
  if (samples > 3) at += 2u * static_cast<std::uint32_t>(samples - 1);
  const std::uint32_t offsets_at = at;
  const std::uint32_t counts_at = at + 4 * count;
  at += 8 * count;
  std::vector<std::uint32_t> offsets;
  for (const QByteArray& strip : data) {
    offsets.push_back(at);
    at += static_cast<std::uint32_t>(strip.size());
  }
  const auto one_or_at = [count](std::uint32_t value, std::uint32_t where) { return count == 1 ? value : where; };
  std::vector<Entry> list = {
      {256, 4, 1, width},
      {257, 4, 1, height},
      {258, 3, static_cast<std::uint32_t>(samples), samples > 2 ? bits_at : (samples == 2 ? (8u | 8u << 16) : 8u)},
      {259, 3, 1, 8},
      {262, 3, 1, 1},
      {273, 4, count, one_or_at(offsets.front(), offsets_at)},
      {277, 3, 1, static_cast<std::uint32_t>(samples)},
      {278, 4, 1, rows_per_strip},
      {279, 4, count, one_or_at(static_cast<std::uint32_t>(data.front().size()), counts_at)},
      {284, 3, 1, 1},
  };
  if (extra) {
    list.push_back({338, 3, static_cast<std::uint32_t>(samples - 1), samples > 3 ? extra_at : 0u});
  }
  list.push_back({339, 3, 1, 1});
  std::sort(list.begin(), list.end(), [](const Entry& a, const Entry& b) { return a.tag < b.tag; });
  QByteArray out("II*\0\x08\0\0\0", 8);
  Put16(out, static_cast<std::uint32_t>(list.size()));
  for (const Entry& e : list) {
    Put16(out, e.tag);
    Put16(out, e.type);
    Put32(out, e.count);
    Put32(out, e.value);
  }
  Put32(out, 0);
  if (samples > 2)
    for (int i = 0; i < samples; ++i) Put16(out, 8);
  if (samples > 3)
    for (int i = 1; i < samples; ++i) Put16(out, 0);
  if (count > 1) {
    for (const std::uint32_t o : offsets) Put32(out, o);
    for (const QByteArray& strip : data) Put32(out, static_cast<std::uint32_t>(strip.size()));
  }
  for (const QByteArray& strip : data) out.append(strip);
  return out;
}

QByteArray TgaFooter() {
  QByteArray footer(8, '\0');
  footer.append("TRUEVISION-XFILE.", 17);
  footer.append('\0');
  return footer;
}

QByteArray TgaWithFooter(const QImage& picture) {
  const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
  QByteArray out(18, '\0');
  out[2] = 2;  // true colour, uncompressed
  out[12] = static_cast<char>(argb.width() & 0xFF);
  out[13] = static_cast<char>(argb.width() >> 8);
  out[14] = static_cast<char>(argb.height() & 0xFF);
  out[15] = static_cast<char>(argb.height() >> 8);
  out[16] = 32;
  out[17] = 0x28;  // 8 bits of alpha, rows top first
  for (int y = 0; y < argb.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
    for (int x = 0; x < argb.width(); ++x) {
      out.append(static_cast<char>(qBlue(row[x])));
      out.append(static_cast<char>(qGreen(row[x])));
      out.append(static_cast<char>(qRed(row[x])));
      out.append(static_cast<char>(qAlpha(row[x])));
    }
  }
  return out + TgaFooter();
}

QByteArray IcoOfPng(const QByteArray& png, int width, int height) {
  QByteArray out;
  Put16(out, 0);
  Put16(out, 1);  // an icon
  Put16(out, 1);
  out.append(static_cast<char>(width & 0xFF));
  out.append(static_cast<char>(height & 0xFF));
  out.append('\0');
  out.append('\0');
  Put16(out, 1);
  Put16(out, 32);
  Put32(out, static_cast<std::uint32_t>(png.size()));
  Put32(out, 6 + 16);
  return out + png;
}

QByteArray IcnsOfPng(const QByteArray& png) {
  QByteArray entry("ic07");
  PutBig32(entry, static_cast<std::uint32_t>(png.size() + 8));
  entry.append(png);
  QByteArray out("icns");
  PutBig32(out, static_cast<std::uint32_t>(entry.size() + 8));
  return out + entry;
}

}  // namespace quarrow::testing
