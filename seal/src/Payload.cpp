#include "seal/Payload.h"

#include <zstd.h>
#include <zstd_errors.h>

#include <algorithm>
#include <memory>
#include <new>

namespace quarrow::seal {

namespace {

constexpr std::size_t kSizeBytes = 8;

void PutSize(std::string& out, std::uint64_t size) {
  for (std::size_t i = 0; i < kSizeBytes; ++i) {
    out.push_back(static_cast<char>((size >> (8 * i)) & 0xFF));
  }
}

std::uint64_t GetSize(std::string_view at) {
  std::uint64_t size = 0;
  for (std::size_t i = 0; i < kSizeBytes; ++i) {
    size |= std::uint64_t{static_cast<unsigned char>(at[i])} << (8 * i);
  }
  return size;
}

struct CctxFree {
  void operator()(ZSTD_CCtx* c) const { ZSTD_freeCCtx(c); }
};
struct DctxFree {
  void operator()(ZSTD_DCtx* d) const { ZSTD_freeDCtx(d); }
};

// The smaller of the bytes and their zstd frame, for telling by how much a
// file is too large; the bytes' own size when the compressor fails.
std::size_t LeastPackedSize(std::string_view bytes) {
  const std::unique_ptr<ZSTD_CCtx, CctxFree> cctx(ZSTD_createCCtx());
  if (!cctx) return bytes.size();
  try {
    std::string packed(ZSTD_compressBound(bytes.size()), '\0');
    const std::size_t made = ZSTD_compressCCtx(cctx.get(), packed.data(), packed.size(), bytes.data(), bytes.size(), kZstdLevel);
    return ZSTD_isError(made) ? bytes.size() : std::min(made, bytes.size());
  } catch (const std::bad_alloc&) {
    return bytes.size();
  }
}

DecodedPayload Failed(DecodeError error) {
  DecodedPayload out;
  out.error = error;
  return out;
}

}  // namespace

std::string EncodeText(std::string_view utf8) {
  std::string record;
  record.reserve(utf8.size() + 1);
  record.push_back(static_cast<char>(PayloadKind::Text));
  record.append(utf8);
  return record;
}

EncodeResult EncodeFile(std::string_view name, std::string_view bytes, std::size_t max_record_bytes) {
  EncodeResult result;
  if (name.empty() || name.size() > kMaxNameBytes || name.find('/') != std::string_view::npos ||
      name.find('\0') != std::string_view::npos) {
    result.error = EncodeError::BadName;
    return result;
  }
  const std::size_t overhead = FileRecordOverhead(name.size());
  if (max_record_bytes < overhead || bytes.size() > kMaxFileBytes) {
    result.error = EncodeError::TooLarge;
    return result;
  }
  const std::size_t room = max_record_bytes - overhead;

  std::string record;
  record.push_back(static_cast<char>(PayloadKind::File));
  record.push_back(static_cast<char>(Compression::Stored));
  record.push_back(static_cast<char>(name.size()));
  record.append(name);
  PutSize(record, bytes.size());

  // Compressed only when strictly smaller than the bytes and within the
  // room: the compressor's buffer is no larger than either, so a file that
  // does not compress (or not enough to fit) costs no more than that.
  const std::size_t worth = bytes.empty() ? 0 : std::min(room, bytes.size() - 1);
  if (worth > 0) {
    const std::unique_ptr<ZSTD_CCtx, CctxFree> cctx(ZSTD_createCCtx());
    std::string packed;
    try {
      packed.resize(worth);
    } catch (const std::bad_alloc&) {
      result.error = EncodeError::Compressor;
      return result;
    }
    if (!cctx) {
      result.error = EncodeError::Compressor;
      return result;
    }
    const std::size_t made = ZSTD_compressCCtx(cctx.get(), packed.data(), packed.size(), bytes.data(), bytes.size(), kZstdLevel);
    if (!ZSTD_isError(made)) {
      record[1] = static_cast<char>(Compression::Zstd);
      record.append(packed.data(), made);
      result.method = Compression::Zstd;
      result.record = std::move(record);
      return result;
    }
    if (ZSTD_getErrorCode(made) != ZSTD_error_dstSize_tooSmall) {
      result.error = EncodeError::Compressor;
      return result;
    }
  }
  if (bytes.size() > room) {
    result.error = EncodeError::TooLarge;
    result.least_record_bytes = overhead + LeastPackedSize(bytes);
    return result;
  }
  record.append(bytes);
  result.record = std::move(record);
  return result;
}

DecodedPayload DecodePayload(std::string_view record, std::uint64_t max_file_bytes) {
  if (record.empty()) {
    return Failed(DecodeError::Empty);
  }
  const auto kind = static_cast<unsigned char>(record[0]);
  if (kind == static_cast<unsigned char>(PayloadKind::Text)) {
    DecodedPayload out;
    out.kind = PayloadKind::Text;
    out.text.assign(record.substr(1));
    return out;
  }
  if (kind != static_cast<unsigned char>(PayloadKind::File)) {
    return Failed(DecodeError::UnknownKind);
  }
  if (record.size() < 3) {
    return Failed(DecodeError::Truncated);
  }
  const auto method = static_cast<unsigned char>(record[1]);
  if (method != static_cast<unsigned char>(Compression::Stored) && method != static_cast<unsigned char>(Compression::Zstd)) {
    return Failed(DecodeError::UnknownMethod);
  }
  const std::size_t name_bytes = static_cast<unsigned char>(record[2]);
  if (record.size() < FileRecordOverhead(name_bytes)) {
    return Failed(DecodeError::Truncated);
  }
  const std::string_view name = record.substr(3, name_bytes);
  const std::uint64_t size = GetSize(record.substr(3 + name_bytes, kSizeBytes));
  const std::string_view data = record.substr(FileRecordOverhead(name_bytes));
  if (size > std::min(max_file_bytes, kMaxFileBytes)) {
    return Failed(DecodeError::TooLarge);
  }

  DecodedPayload out;
  out.kind = PayloadKind::File;
  out.method = static_cast<Compression>(method);
  if (out.method == Compression::Stored) {
    if (data.size() != size) {
      return Failed(DecodeError::SizeMismatch);
    }
    try {
      out.bytes.assign(data);
      out.name.assign(name);
    } catch (const std::bad_alloc&) {
      return Failed(DecodeError::OutOfMemory);
    }
    return out;
  }

  // One frame, covering the data exactly, that states the same size; only
  // then is the stated size taken, and the decompressor may write no more.
  const unsigned long long framed = ZSTD_getFrameContentSize(data.data(), data.size());
  if (framed == ZSTD_CONTENTSIZE_ERROR || framed == ZSTD_CONTENTSIZE_UNKNOWN) {
    return Failed(DecodeError::Corrupt);
  }
  if (framed != size) {
    return Failed(DecodeError::SizeMismatch);
  }
  const std::size_t frame_bytes = ZSTD_findFrameCompressedSize(data.data(), data.size());
  if (ZSTD_isError(frame_bytes) || frame_bytes != data.size()) {
    return Failed(DecodeError::Corrupt);
  }
  const std::unique_ptr<ZSTD_DCtx, DctxFree> dctx(ZSTD_createDCtx());
  if (!dctx) {
    return Failed(DecodeError::OutOfMemory);
  }
  try {
    out.bytes.resize(static_cast<std::size_t>(size));
    out.name.assign(name);
  } catch (const std::bad_alloc&) {
    return Failed(DecodeError::OutOfMemory);
  }
  const std::size_t made = ZSTD_decompressDCtx(dctx.get(), out.bytes.data(), out.bytes.size(), data.data(), data.size());
  if (ZSTD_isError(made)) {
    return Failed(ZSTD_getErrorCode(made) == ZSTD_error_dstSize_tooSmall ? DecodeError::SizeMismatch : DecodeError::Corrupt);
  }
  if (made != size) {
    return Failed(DecodeError::SizeMismatch);
  }
  return out;
}

}  // namespace quarrow::seal
