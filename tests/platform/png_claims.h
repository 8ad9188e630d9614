#pragma once
// PNG files whose chunks claim more bytes than they hold, and what a reader
// that checks the chunks before decoding says of each: shared by the tests of
// the toolkit's PNG picture and of the raster bitmap's pictures.

#include <QByteArray>

#include <cstdint>
#include <string>
#include <vector>

namespace png_claims {

// The signature (8 bytes) and the header chunk (25) come first.
inline constexpr qsizetype kAfterHeader = 33;
inline constexpr uint32_t kClaimsTwoGigabytes = 0x7FFFFFFF;

// png with a chunk of this type and claimed length (and no data) put right
// after its header chunk, the picture's other chunks following it.
inline QByteArray WithChunkAfterHeader(const QByteArray& png, uint32_t length, const char* type) {
  QByteArray head;
  for (int shift = 24; shift >= 0; shift -= 8) head.append(static_cast<char>(length >> shift & 0xFF));
  return png.left(kAfterHeader) + head + type + png.mid(kAfterHeader);
}

// The message of a chunk at byte `at` claiming `claimed` bytes with `follow`
// bytes after its length and type.
inline std::string Damaged(qsizetype at, uint64_t claimed, qsizetype follow) {
  return "The PNG picture is damaged: the chunk at byte " + std::to_string(at) + " claims " + std::to_string(claimed) +
         " bytes and its check sum, and only " + std::to_string(follow) + " bytes follow.";
}

struct TCase {
  const char* what;
  QByteArray bytes;
  std::string message;
};

// The damaged forms of a whole PNG file png, each with its message.
inline std::vector<TCase> Cases(const QByteArray& png) {
  const qsizetype rest = png.size() - kAfterHeader;
  return {
      {"a text chunk claiming 2^31 - 1 bytes", WithChunkAfterHeader(png, kClaimsTwoGigabytes, "tEXt"),
       Damaged(kAfterHeader, kClaimsTwoGigabytes, rest)},
      {"a palette suggestion claiming 2^31 - 1 bytes", WithChunkAfterHeader(png, kClaimsTwoGigabytes, "sPLT"),
       Damaged(kAfterHeader, kClaimsTwoGigabytes, rest)},
      {"a data chunk claiming 2^32 - 1 bytes, and nothing after it", png.left(kAfterHeader) + "\xff\xff\xff\xffIDAT",
       Damaged(kAfterHeader, 0xFFFFFFFF, 0)},
      {"a text chunk claiming one byte more than follows",
       WithChunkAfterHeader(png, static_cast<uint32_t>(rest - 4 + 1), "tEXt"), Damaged(kAfterHeader, rest - 4 + 1, rest)},
      {"the last chunk's check sum cut", png.chopped(1), Damaged(png.size() - 12, 0, 3)},
      {"a chunk's length cut", png.left(kAfterHeader + 3), "The PNG picture ends inside the chunk at byte 33."},
  };
}

}  // namespace png_claims
