// The worked example of docs/hidden-well-format.md, reproduced byte for byte
// with the real Argon2id, and read back by a reader written here from the
// document alone (it shares no code with seal/HiddenWell.cpp but libsodium).

#include <gtest/gtest.h>
#include <sodium.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "codec/Surface.h"
#include "seal/HiddenWell.h"

namespace quarrow::seal {
namespace {

constexpr std::int64_t kW = 64;
constexpr std::int64_t kH = 48;
const std::string kPassword = "Пароль 42";
const std::string kMessage = "Привет 👋";

// The document's picture: red (7x^2 + 3y) mod 256, green (5x + 11y^2) mod
// 256, blue (3xy + 97) mod 256.
codec::MemorySurface Picture() {
  codec::MemorySurface s(kW, kH);
  for (std::int64_t y = 0; y < kH; ++y) {
    for (std::int64_t x = 0; x < kW; ++x) {
      const std::int64_t r = (7 * x * x + 3 * y) % 256;
      const std::int64_t g = (5 * x + 11 * y * y) % 256;
      const std::int64_t b = (3 * x * y + 97) % 256;
      s.WritePixel(x, y, static_cast<codec::Colour>(r + 256 * g + 65536 * b));
    }
  }
  return s;
}

std::string Hex(const std::uint8_t* p, std::size_t n) {
  std::string out;
  char buf[3];
  for (std::size_t i = 0; i < n; ++i) {
    std::snprintf(buf, sizeof buf, "%02x", p[i]);
    out += buf;
  }
  return out;
}

// ----- A reader from the document -----

std::uint64_t Mix(std::uint64_t z) {
  z ^= z >> 30;
  z *= 0xBF58476D1CE4E5B9u;
  z ^= z >> 27;
  z *= 0x94D049BB133111EBu;
  z ^= z >> 31;
  return z;
}

std::uint64_t Le64(const std::uint8_t* p) {
  std::uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = v << 8 | p[i];
  return v;
}

struct DocReader {
  std::uint64_t n;
  std::array<std::uint64_t, 6> k{};
  std::uint64_t seed = 0;
  int lo = 0, hi = 0;

  DocReader(std::uint64_t elements, const std::uint8_t* k0) : n(elements) {
    for (std::size_t r = 0; r < 6; ++r) k[r] = Le64(k0 + 8 * r);
    seed = Le64(k0 + 48);
    int b = 0;
    while ((std::uint64_t{1} << b) < n) ++b;
    if (b < 2) b = 2;
    lo = b / 2;
    hi = b - lo;
  }
  std::uint64_t E(std::uint64_t x) const {
    std::uint64_t a = x >> lo, bb = x & ((std::uint64_t{1} << lo) - 1);
    for (int r = 0; r < 6; ++r) {
      if (r % 2 == 0) {
        a ^= Mix(bb ^ k[static_cast<std::size_t>(r)]) & ((std::uint64_t{1} << hi) - 1);
      } else {
        bb ^= Mix(a ^ k[static_cast<std::size_t>(r)]) & ((std::uint64_t{1} << lo) - 1);
      }
    }
    return a << lo | bb;
  }
  std::uint64_t Place(std::uint64_t j) const {
    std::uint64_t x = E(j);
    while (x >= n) x = E(x);
    return x;
  }
  std::uint8_t Column(std::uint64_t c) const { return static_cast<std::uint8_t>(0x41 | (Mix(seed ^ c) >> 59) << 1); }
  // The syndrome of sequence positions start .. start+count-1, m bits, by
  // the accumulator rule.
  std::vector<int> Syndrome(const codec::MemorySurface& s, std::uint64_t start, std::uint64_t count, std::uint64_t m) const {
    std::vector<int> bits;
    unsigned a = 0;
    for (std::uint64_t i = 0; i < m; ++i) {
      const std::uint64_t s0 = i * count / m, s1 = (i + 1) * count / m;
      for (std::uint64_t j = s0; j < s1; ++j) {
        const std::uint64_t e = Place(start + j);
        const codec::PixelWord w = s.Words()[e / 3];
        if ((w >> (16 - 8 * (e % 3)) & 1u) != 0) a ^= Column(j - s0);
      }
      bits.push_back(static_cast<int>(a & 1u));
      a >>= 1;
    }
    return bits;
  }
};

std::vector<std::uint8_t> BytesOf(const std::vector<int>& bits) {
  std::vector<std::uint8_t> out(bits.size() / 8);
  for (std::size_t t = 0; t < bits.size(); ++t) out[t / 8] |= static_cast<std::uint8_t>(bits[t] << (t % 8));
  return out;
}

TEST(HiddenWellExample, TheDocumentsWorkedExample) {
  ASSERT_GE(sodium_init(), 0);
  const codec::MemorySurface cover = Picture();
  WellSettings settings;
  // Salt 00 01 .. 0f, then sign bytes 10 11 12 ...
  settings.random = [next = std::uint8_t{0}](std::span<std::uint8_t> out) mutable {
    for (auto& b : out) b = next++;
  };
  const std::string record = TextRecord(kMessage);
  const WellPlan plan = PlanWell({cover.Words().data(), kW, kW, kH}, record, kPassword, settings);
  ASSERT_TRUE(plan.ok());
  codec::MemorySurface stego = cover;
  ApplyWell(stego, plan.changes);

  // Stage 1, as the document derives it.
  std::string domain = "quarrow hidden well 2";
  const std::array<std::uint8_t, 8> size{64, 0, 0, 0, 48, 0, 0, 0};
  domain.append(reinterpret_cast<const char*>(size.data()), size.size());
  std::array<std::uint8_t, 32> hash{};
  crypto_generichash(hash.data(), 32, reinterpret_cast<const unsigned char*>(domain.data()), domain.size(), nullptr, 0);
  std::array<std::uint8_t, 64> k0{};
  ASSERT_EQ(crypto_pwhash(k0.data(), 64, kPassword.data(), kPassword.size(), hash.data(), 2, 64u << 20,
                          crypto_pwhash_ALG_ARGON2ID13),
            0);
  const DocReader reader(3 * kW * kH, k0.data());
  const std::vector<std::uint8_t> head = BytesOf(reader.Syndrome(stego, 0, 5120, 160));
  std::array<std::uint8_t, 64> k1{};
  ASSERT_EQ(crypto_pwhash(k1.data(), 64, kPassword.data(), kPassword.size(), head.data(), 2, 64u << 20,
                          crypto_pwhash_ALG_ARGON2ID13),
            0);
  std::array<std::uint8_t, 4> mask{};
  const std::array<std::uint8_t, 24> zero{};
  crypto_stream_xchacha20(mask.data(), 4, zero.data(), k1.data());
  const std::uint32_t length = (std::uint32_t{head[16]} | std::uint32_t{head[17]} << 8 | std::uint32_t{head[18]} << 16 |
                                std::uint32_t{head[19]} << 24) ^
                               (std::uint32_t{mask[0]} | std::uint32_t{mask[1]} << 8 | std::uint32_t{mask[2]} << 16 |
                                std::uint32_t{mask[3]} << 24);
  ASSERT_EQ(length, record.size());
  const std::uint64_t bits = std::uint64_t{8} * (length + 16);
  const std::uint64_t spread = std::min<std::uint64_t>(3 * kW * kH - 5120, 64 * bits);
  const std::vector<std::uint8_t> sealed = BytesOf(reader.Syndrome(stego, 5120, spread, bits));
  std::string ad = domain;
  ad.append(reinterpret_cast<const char*>(head.data()), head.size());
  std::string opened(length, '\0');
  unsigned long long written = 0;
  ASSERT_EQ(crypto_aead_xchacha20poly1305_ietf_decrypt(reinterpret_cast<unsigned char*>(opened.data()), &written,
                                                       nullptr, sealed.data(), sealed.size(),
                                                       reinterpret_cast<const unsigned char*>(ad.data()), ad.size(),
                                                       zero.data(), k1.data() + 32),
            0);
  EXPECT_EQ(opened, record);

  std::string changes;
  for (const WellChange& c : plan.changes) {
    changes += std::to_string(c.element) + ":" + std::to_string(c.value) + " ";
  }
  // The figures of the document.
  EXPECT_EQ(Hex(hash.data(), 16), "c5c27400ea4695f970009e966355d149");
  EXPECT_EQ(Hex(k0.data(), 64), "414da65bdf8ebf4e4a9168c800da3eff25ab52b3d9131efb1a66b493f8210ea4dd465523608b2fcfcf28074525e60cde82908c82dc6c295f42cdc7821c40398f");
  EXPECT_EQ(Hex(k1.data(), 64), "80b6f0cc829d27234f336412debfa13f76b0d3dcc59cc9c3f85f14508535f6aae29dbc28e53f78660f710edf67ef086bdb048fe20e6f1a8f69792f7d32dd8faa");
  EXPECT_EQ(Hex(head.data(), head.size()), "000102030405060708090a0b0c0d0e0fe80dc60b");
  EXPECT_EQ(Hex(sealed.data(), sealed.size()), "9a43b8fd8253adb276c96620d635757f4dca8391e0226dac7539620e9a6dd168a2d7");
  EXPECT_EQ(plan.changes.size(), 101u);
  EXPECT_EQ(changes,
      "4085:143 6701:22 6650:80 8195:138 6098:210 5735:17 9011:46 7604:190 "
      "6476:44 7079:148 8378:136 7613:29 7283:247 8426:152 6677:230 9194:56 "
      "4538:40 8558:242 6890:88 7676:182 7988:164 8759:241 6488:182 8540:216 "
      "8201:136 8930:162 8729:171 6491:25 8000:144 8999:6 6473:199 5129:22 "
      "6809:69 9122:0 3824:76 8168:28 7664:228 9140:78 5921:2 6668:180 "
      "7997:21 7667:87 8135:180 8537:84 8774:150 4118:68 3743:71 8807:97 "
      "6428:250 4910:238 5909:156 5495:44 4163:247 8192:12 8393:13 5639:49 "
      "3911:198 6635:84 7439:80 8579:140 6440:136 4580:238 4913:55 6110:68 "
      "4463:107 8006:132 8972:44 8594:34 8186:18 3974:176 8948:220 5927:182 "
      "3827:133 8018:112 8969:162 5894:218 8600:42 5714:176 8993:242 6209:64 "
      "5081:54 6242:98 3698:240 7643:177 4577:171 3704:98 5750:196 5816:180 "
      "7451:24 5450:66 6680:76 6845:51 5723:183 8555:108 5525:116 6224:32 "
      "6020:94 6683:178 7454:138 4568:220 8171:156 ");
  std::string places;
  for (std::uint64_t j = 0; j < 8; ++j) places += std::to_string(reader.Place(j)) + " ";
  std::string columns;
  for (std::uint64_t c = 0; c < 8; ++c) columns += Hex(std::array<std::uint8_t, 1>{reader.Column(c)}.data(), 1) + " ";
  EXPECT_EQ(places, "8236 8620 8196 429 1022 9132 5570 9142 ");
  EXPECT_EQ(columns, "73 5f 45 63 65 47 5b 7f ");
}

}  // namespace
}  // namespace quarrow::seal
