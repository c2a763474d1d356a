#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "FakeServices.h"
#include "ShiftedCodes.h"
#include "codec/Carrier.h"
#include "codec/Frame.h"
#include "codec/PasswordShift.h"

namespace quarrow::codec {
namespace {

Colour Rgb(int r, int g, int b) { return r + 256 * g + 65536 * b; }

using fakes::CountingSurface;
using quarrow::testing::EncodeByte;

void FillNoise(PictureSurface& s, unsigned seed) {
  std::mt19937 rng(seed);
  for (std::int64_t y = 0; y < s.Height(); ++y)
    for (std::int64_t x = 0; x < s.Width(); ++x) s.WritePixel(x, y, static_cast<Colour>(rng() & 0xFFFFFF));
}

TEST(CarrierTest, WorkedExampleOfTheLetterA) {
  MemorySurface s(3, 1);
  s.WritePixel(0, 0, Rgb(200, 200, 17));
  s.WritePixel(1, 0, Rgb(255, 255, 255));
  s.WritePixel(2, 0, Rgb(1, 2, 3));
  EmbedCode(s, 0, EncodeByte('A', ""));
  EXPECT_EQ(s.ReadPixel(0, 0), Rgb(200, 201, 16));
  EXPECT_EQ(s.ReadPixel(1, 0), Rgb(254, 254, 254));
  EXPECT_EQ(s.ReadPixel(2, 0), Rgb(0, 3, 2));
  EXPECT_EQ(ExtractCode(s, 0), 65);
}

TEST(CarrierTest, ChannelFunctions) {
  const Colour c = Rgb(201, 64, 255);
  EXPECT_EQ(RedOf(c), 201);
  EXPECT_EQ(GreenOf(c), 64);
  EXPECT_EQ(BlueOf(c), 255);
  EXPECT_EQ(RedEven(c), 200);
  EXPECT_EQ(GreenEven(c), 64);
  EXPECT_EQ(BlueEven(c), 254);
}

TEST(CarrierTest, EveryCodeRoundTripsAndChangesOnlyLowestBits) {
  MemorySurface s(768, 1);
  FillNoise(s, 7);
  const MemorySurface before = s;
  for (int code = 0; code < 256; ++code) EmbedCode(s, code, code);
  for (int code = 0; code < 256; ++code) EXPECT_EQ(ExtractCode(s, code), code);
  for (std::int64_t x = 0; x < s.Width(); ++x) {
    const Colour a = before.ReadPixel(x, 0);
    const Colour b = s.ReadPixel(x, 0);
    EXPECT_EQ(a & 0xFEFEFE, b & 0xFEFEFE) << x;
    if (x % 3 == 2) {
      EXPECT_EQ(BlueOf(b) % 2, 0) << x;
    }
  }
}

TEST(CarrierTest, RowWrapAtWidthFour) {
  CountingSurface s(4, 3);
  EmbedCode(s, 1, 0xFF);
  // Position 1 is pixels 3, 4, 5: (3,0), (0,1), (1,1).
  const std::vector<int> expected = {0, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(s.Writes(), expected);
  EXPECT_EQ(s.Inner().ReadPixel(3, 0), Rgb(1, 1, 1));
  EXPECT_EQ(s.Inner().ReadPixel(0, 1), Rgb(1, 1, 1));
  EXPECT_EQ(s.Inner().ReadPixel(1, 1), Rgb(1, 1, 0));
  EXPECT_EQ(ExtractCode(s, 1), 0xFF);
}

TEST(CarrierTest, PositionsBeyondTheSurfaceAreRefusedUntouched) {
  CountingSurface s(10, 10);
  EXPECT_NO_THROW(EmbedCode(s, 32, 1));  // pixels 96..98
  EXPECT_THROW(EmbedCode(s, 33, 1), std::out_of_range);
  EXPECT_THROW((void)ExtractCode(s, 33), std::out_of_range);
  EXPECT_EQ(s.WritesOf(99), 0);
  MemorySurface empty(0, 0);
  EXPECT_THROW(EmbedCode(empty, 0, 1), std::out_of_range);
}

TEST(CarrierTest, Capacity) {
  EXPECT_EQ(Capacity(66), 0);
  EXPECT_EQ(Capacity(65), 0);  // too small for any message
  EXPECT_EQ(Capacity(100), 11);
  EXPECT_EQ(Capacity(1), 0);
  EXPECT_EQ(Capacity(68), 0);
  EXPECT_EQ(Capacity(69), 1);
  EXPECT_EQ(Capacity(std::int64_t{640} * 480), 102378);
  EXPECT_EQ(Capacity(std::int64_t{1} << 28), (std::int64_t{1} << 28) / 3 - 22);
}

// Writes a framed message with the sequential writer and returns the pixel
// writes per pixel.
std::vector<int> WriteFramed(CountingSurface& s, const std::string& message, int key) {
  CarrierWriter writer(s);
  for (const char ch : FrameMessage(message))
    writer.Put(static_cast<std::uint8_t>(EncodeByteWithKey(static_cast<unsigned char>(ch), key)));
  return s.Writes();
}

TEST(CarrierTest, TenByTenTakesElevenCharactersAndLeavesPixel99) {
  CountingSurface s(10, 10);
  const auto writes = WriteFramed(s, std::string(11, 'm'), 0);
  for (int p = 0; p < 99; ++p) EXPECT_EQ(writes[static_cast<std::size_t>(p)], 1) << p;
  EXPECT_EQ(writes[99], 0);

  CountingSurface small(10, 10);
  EXPECT_THROW(WriteFramed(small, std::string(12, 'm'), 0), std::out_of_range);
}

TEST(CarrierTest, SixtySixPixelsTakeOnlyTheEmptyMessage) {
  CountingSurface exact(66, 1);
  EXPECT_NO_THROW(WriteFramed(exact, "", 0));
  CountingSurface short_by_one(65, 1);
  EXPECT_THROW(WriteFramed(short_by_one, "", 0), std::out_of_range);
}

// The sequential writer and reader must agree with EmbedCode and
// ExtractCode pixel for pixel, with and without direct pixel access, on
// widths that make triples run across row ends.
TEST(CarrierTest, SequentialPathsMatchThePerPixelFunctions) {
  for (const auto& [w, h] : std::vector<std::pair<int, int>>{{7, 5}, {1, 40}, {3, 9}, {11, 13}, {2, 2}}) {
    MemorySurface fast(w, h);
    FillNoise(fast, static_cast<unsigned>(w * 100 + h));
    MemorySurface reference = fast;
    CountingSurface slow(w, h);
    for (std::int64_t y = 0; y < h; ++y)
      for (std::int64_t x = 0; x < w; ++x) slow.Inner().WritePixel(x, y, fast.ReadPixel(x, y));

    const std::int64_t triples = std::int64_t{w} * h / 3;
    CarrierWriter fast_writer(fast);
    CarrierWriter slow_writer(slow);
    for (std::int64_t k = 0; k < triples; ++k) {
      const auto code = static_cast<std::uint8_t>((k * 37 + 11) & 0xFF);
      fast_writer.Put(code);
      slow_writer.Put(code);
      EmbedCode(reference, k, code);
    }
    EXPECT_THROW(fast_writer.Put(1), std::out_of_range) << w << "x" << h;
    EXPECT_THROW(slow_writer.Put(1), std::out_of_range) << w << "x" << h;
    EXPECT_EQ(fast.Words(), reference.Words()) << w << "x" << h;
    EXPECT_EQ(slow.Inner().Words(), reference.Words()) << w << "x" << h;

    CarrierReader fast_reader(fast);
    CarrierReader slow_reader(slow);
    slow.ForgetReads();
    std::uint8_t a = 0;
    std::uint8_t b = 0;
    for (std::int64_t k = 0; k < triples; ++k) {
      ASSERT_TRUE(fast_reader.Next(a));
      ASSERT_TRUE(slow_reader.Next(b));
      EXPECT_EQ(a, (k * 37 + 11) & 0xFF);
      EXPECT_EQ(b, a);
    }
    EXPECT_FALSE(fast_reader.Next(a));
    EXPECT_FALSE(slow_reader.Next(b));
    for (std::int64_t p = 0; p < std::int64_t{w} * h; ++p)
      EXPECT_EQ(slow.ReadsOf(p), p < 3 * triples ? 1 : 0) << p;
  }
}

// Pixels kept as bytes, step bytes apart (blue, green, red, then padding),
// offered in runs of at most run_pixels within a row; after runs_offered
// runs it offers none, so the walks must go on pixel by pixel.
class RunSurface final : public PictureSurface {
 public:
  RunSurface(std::int64_t w, std::int64_t h, int step, std::int64_t run_pixels, int runs_offered)
      : w_(w), h_(h), step_(step), run_pixels_(run_pixels), runs_left_(runs_offered),
        bytes_(static_cast<std::size_t>(w * h * step), 0xEE) {}
  std::int64_t Width() const override { return w_; }
  std::int64_t Height() const override { return h_; }
  Colour ReadPixel(std::int64_t x, std::int64_t y) const override {
    const unsigned char* p = At(x, y);
    return p[2] + 256 * p[1] + 65536 * p[0];
  }
  void WritePixel(std::int64_t x, std::int64_t y, Colour c) override {
    unsigned char* p = At(x, y);
    p[0] = static_cast<unsigned char>(BlueOf(c));
    p[1] = static_cast<unsigned char>(GreenOf(c));
    p[2] = static_cast<unsigned char>(RedOf(c));
  }
  PixelRun Run(std::int64_t x, std::int64_t y, bool) override {
    if (runs_left_ == 0) return {};
    --runs_left_;
    return {At(x, y), std::min(run_pixels_, w_ - x), step_};
  }
  const std::vector<unsigned char>& Bytes() const { return bytes_; }

 private:
  unsigned char* At(std::int64_t x, std::int64_t y) const {
    if (x < 0 || y < 0 || x >= w_ || y >= h_) throw std::out_of_range("outside");
    return const_cast<unsigned char*>(bytes_.data()) + (y * w_ + x) * step_;
  }
  std::int64_t w_, h_;
  int step_;
  std::int64_t run_pixels_;
  int runs_left_;
  std::vector<unsigned char> bytes_;
};

TEST(CarrierTest, RunsOfPixelBytesMatchThePerPixelFunctions) {
  struct Case {
    int w, h, step;
    std::int64_t run_pixels;  // runs ending inside triples, at row ends, ...
    int runs_offered;         // ... and a surface that stops offering them
  };
  for (const Case& c : std::vector<Case>{{7, 5, 3, 1000, 1000}, {7, 5, 4, 2, 1000}, {11, 13, 3, 5, 7},
                                         {1, 40, 4, 1, 1000}, {9, 9, 3, 4, 0}}) {
    RunSurface runs(c.w, c.h, c.step, c.run_pixels, c.runs_offered);
    FillNoise(runs, static_cast<unsigned>(c.w * 7 + c.step));
    MemorySurface reference(c.w, c.h);
    for (std::int64_t y = 0; y < c.h; ++y)
      for (std::int64_t x = 0; x < c.w; ++x) reference.WritePixel(x, y, runs.ReadPixel(x, y));
    const std::vector<unsigned char> before = runs.Bytes();

    const std::int64_t triples = std::int64_t{c.w} * c.h / 3;
    CarrierWriter writer(runs);
    for (std::int64_t k = 0; k < triples; ++k) {
      const auto code = static_cast<std::uint8_t>((k * 53 + 7) & 0xFF);
      writer.Put(code);
      EmbedCode(reference, k, code);
    }
    EXPECT_THROW(writer.Put(1), std::out_of_range);
    for (std::int64_t p = 0; p < std::int64_t{c.w} * c.h; ++p) {
      ASSERT_EQ(runs.ReadPixel(p % c.w, p / c.w), reference.ReadPixel(p % c.w, p / c.w)) << c.w << "x" << c.h << " " << p;
      // The padding bytes of 4-byte pixels are carried along untouched.
      for (int i = 3; i < c.step; ++i)
        EXPECT_EQ(runs.Bytes()[static_cast<std::size_t>(p * c.step + i)], before[static_cast<std::size_t>(p * c.step + i)]);
    }
    CarrierReader reader(runs);
    std::uint8_t code = 0;
    for (std::int64_t k = 0; k < triples; ++k) {
      ASSERT_TRUE(reader.Next(code));
      EXPECT_EQ(code, (k * 53 + 7) & 0xFF) << k;
    }
    EXPECT_FALSE(reader.Next(code));
  }
}

TEST(CarrierTest, PutEachGivesWhatPutGivesInEveryStretch) {
  struct Case {
    int w, h, step;
    std::int64_t run_pixels;
    int runs_offered;
    std::size_t stretch;  // codes handed over at a time
  };
  for (const Case& c : std::vector<Case>{{4000, 3, 3, 1000000, 1000000, 7},
                                         {7, 5, 3, 1000, 1000, 1},
                                         {7, 5, 4, 2, 1000, 5},
                                         {11, 13, 3, 5, 7, 4},
                                         {12, 9, 3, 4, 1000, 100},
                                         {9, 9, 3, 4, 0, 3},
                                         {10, 6, 4, 1000, 1000, 1000}}) {
    RunSurface batched(c.w, c.h, c.step, c.run_pixels, c.runs_offered);
    RunSurface single(c.w, c.h, c.step, c.run_pixels, c.runs_offered);
    FillNoise(batched, static_cast<unsigned>(c.w + c.step));
    FillNoise(single, static_cast<unsigned>(c.w + c.step));
    const std::int64_t triples = std::int64_t{c.w} * c.h / 3;
    const auto code_at = [](std::int64_t k) { return static_cast<std::uint8_t>((k * 197 + 11) & 0xFF); };
    // The writer that puts one code at a time keeps in step, so that after
    // every stretch both surfaces hold the same bytes.
    CarrierWriter one(single);
    CarrierWriter each(batched);
    std::int64_t k = 0;
    while (k < triples) {
      const auto n = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(c.stretch), triples - k));
      std::int64_t asked = k;
      each.PutEach(n, [&](std::size_t j) {
        EXPECT_EQ(static_cast<std::int64_t>(j), asked - k);  // once each, in order
        ++asked;
        return code_at(k + static_cast<std::int64_t>(j));
      });
      for (const std::int64_t end = k + static_cast<std::int64_t>(n); k < end; ++k) one.Put(code_at(k));
      ASSERT_EQ(batched.Bytes(), single.Bytes()) << c.w << "x" << c.h << " step " << c.step << " at " << k;
    }
    // A stretch one code too long writes the codes that fit, then throws;
    // with the picture full, none fit.
    EXPECT_THROW(each.PutEach(2, [](std::size_t) { return std::uint8_t{3}; }), std::out_of_range);
    EXPECT_EQ(batched.Bytes(), single.Bytes()) << c.w << "x" << c.h << " step " << c.step;
  }
  // Codes that run past the end: those that fit are written, as by Put.
  RunSurface batched(7, 3, 3, 1000, 1000);
  RunSurface single(7, 3, 3, 1000, 1000);
  CarrierWriter each(batched);
  EXPECT_THROW(each.PutEach(10, [](std::size_t j) { return static_cast<std::uint8_t>(j + 1); }), std::out_of_range);
  CarrierWriter one(single);
  for (int j = 0; j < 7; ++j) one.Put(static_cast<std::uint8_t>(j + 1));
  EXPECT_EQ(batched.Bytes(), single.Bytes());
}

TEST(CarrierTest, MessageRoundTripsAcrossRowEnds) {
  MemorySurface s(7, 31);  // width not a multiple of 3
  FillNoise(s, 3);
  const std::string message = "Row ends do not matter \xE9\x80\r\n.";
  const int key = PasswordKey("s3cret ");
  CarrierWriter writer(s);
  for (const char ch : FrameMessage(message))
    writer.Put(static_cast<std::uint8_t>(EncodeByteWithKey(static_cast<unsigned char>(ch), key)));
  std::string decoded;
  CarrierReader reader(s);
  std::uint8_t code = 0;
  while (reader.Next(code)) decoded += static_cast<char>(DecodeByteWithKey(code, key));
  EXPECT_EQ(decoded.substr(0, FrameMessage(message).size()), FrameMessage(message));
}

TEST(CarrierTest, CoordinatesBeyondSixteenBits) {
  MemorySurface wide(40000, 1);
  EmbedCode(wide, 13000, 0xA5);  // x = 39000..39002
  EXPECT_EQ(ExtractCode(wide, 13000), 0xA5);
  MemorySurface tall(1, 40000);
  EmbedCode(tall, 13000, 0x5A);
  EXPECT_EQ(ExtractCode(tall, 13000), 0x5A);
}

}  // namespace
}  // namespace quarrow::codec
