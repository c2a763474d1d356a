// Hide and UnHide of sealed messages. Each seal and each opening derives a
// key at the program's own cost (about 0.1 s), so the cases are grouped.

#include <cstdint>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "seal/Seal.h"

namespace quarrow::fakes {
namespace {

using codec::MemorySurface;
using operations::Notice;

// The frame's message as it lies in the pixels (codes, unshifted), or
// nothing when the pixels hold no complete frame for this password.
std::string FrameMessageIn(const codec::PictureSurface& surface, std::string_view password) {
  codec::FrameReader frame(codec::WholeTriples(surface));
  const int key = codec::PasswordKey(password);
  for (std::int64_t k = 0; k < codec::WholeTriples(surface) && !frame.Done(); ++k) {
    frame.Feed(static_cast<std::uint8_t>(codec::DecodeByteWithKey(codec::ExtractCode(surface, k), key)));
  }
  return frame.Complete() ? std::string(frame.Message()) : std::string();
}

// Another password of the same shift key: the frame is found, the seal
// does not open.
std::string SameKeyOtherPassword(const std::string& password) {
  const int key = codec::PasswordKey(password);
  for (char a = 'a'; a <= 'z'; ++a) {
    for (char b = 'a'; b <= 'z'; ++b) {
      const std::string other{a, b, 'x'};
      if (other != password && codec::PasswordKey(other) == key) return other;
    }
  }
  return {};
}

class SealedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    services.Install(PatternSurface(120, 100));
    services.password = "Kennwort";
    services.seal = true;
  }

  void ExpectOnlyNotice(Notice notice) {
    const auto notices = services.Notices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].notice, notice);
    ExpectBox(notices[0], Expected(notice));
  }

  FakeServices services;
  operations::Operations ops{services};
};

TEST_F(SealedTest, AnyCharacterRoundTripsSealed) {
  const std::vector<std::string> messages = {
      "Привет, мир",                                  // Cyrillic
      "Γειά σου κόσμε\r\nδεύτερη γραμμή\r\n",         // Greek, line breaks
      "\xF0\x9F\x91\x8B\xF0\x9F\x8F\xBD and #end# and \xE2\x82\xAC",  // emoji, the end marker, a page character
  };
  for (const std::string& message : messages) {
    SCOPED_TRACE(message);
    services.message = message;
    services.ClearRecords();
    ops.HideMessage();
    ExpectOnlyNotice(Notice::Hidden);
    EXPECT_EQ(services.progress.max,
              static_cast<double>(codec::kFramingLength + seal::SealedSize(static_cast<std::int64_t>(message.size()))));
    EXPECT_EQ(services.progress.value, 0);
    const std::string hidden = FrameMessageIn(services.Surface(), services.password);
    EXPECT_TRUE(seal::IsSealed(hidden));
    EXPECT_EQ(hidden.find(message), std::string::npos);

    services.seal = false;  // UnHide needs no control
    services.message = "left from before";
    services.ClearRecords();
    ops.UnhideMessage();
    ExpectOnlyNotice(Notice::Retrieved);
    EXPECT_EQ(services.message, message);
    EXPECT_EQ(services.progress.value, 0);
    services.seal = true;
  }
}

TEST_F(SealedTest, ChecksThatStillApply) {
  struct Case {
    std::string password, message;
    Notice notice;
    std::vector<char32_t> listed;
  };
  const std::vector<Case> cases = {
      {"  ", "Привет", Notice::FieldsBlank, {}},
      {"pw", "   ", Notice::FieldsBlank, {}},
      {"Пароль", "Привет", Notice::PasswordUnrepresentable, {}},
      // Malformed UTF-8 is no character, sealed or not.
      {"pw", "ok\xFF then \xC3", Notice::Unrepresentable, {U'\uFFFD'}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.password + "|" + c.message);
    FakeServices s;
    operations::Operations o(s);
    auto& surface = s.Install(std::make_unique<CountingSurface>(90, 90));
    s.seal = true;
    s.password = c.password;
    s.message = c.message;
    o.HideMessage();
    const auto notices = s.Notices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].notice, c.notice);
    EXPECT_EQ(notices[0].detail.characters, c.listed);
    EXPECT_EQ(surface.PixelsWritten(), 0);
  }
}

// The size check counts the seal: 22 framing characters, 74 bytes of seal,
// and the message's UTF-8 bytes (two for each Cyrillic letter).
TEST_F(SealedTest, LengthCheckCountsTheSealOverhead) {
  const std::string message = "Щ12345";  // 7 UTF-8 bytes
  const std::int64_t needed = codec::kFramingLength + 74 + 7;
  for (const std::int64_t pixels : {3 * needed, 3 * needed - 1}) {
    SCOPED_TRACE(pixels);
    FakeServices s;
    operations::Operations o(s);
    auto& surface = s.Install(std::make_unique<CountingSurface>(pixels, 1));
    s.seal = true;
    s.password = "pw";
    s.message = message;
    o.HideMessage();
    const auto notices = s.Notices();
    ASSERT_EQ(notices.size(), 1u);
    if (pixels == 3 * needed) {
      EXPECT_EQ(notices[0].notice, Notice::Hidden);
      EXPECT_EQ(surface.PixelsWritten(), pixels);
    } else {
      EXPECT_EQ(notices[0].notice, Notice::MessageTooLong);
      EXPECT_EQ(notices[0].detail.excess, 1);
      EXPECT_EQ(surface.PixelsWritten(), 0);
    }
  }
  EXPECT_EQ(operations::SealedCapacity(3 * needed), 7);
  EXPECT_EQ(operations::SealedCapacity(3 * needed) + 74, codec::Capacity(3 * needed));
}

TEST_F(SealedTest, WrongPasswordDamageAndNewerFormatsAreToldApart) {
  services.message = "Тайна";
  ops.HideMessage();
  ExpectOnlyNotice(Notice::Hidden);
  const auto& picture = static_cast<const MemorySurface&>(services.Surface());
  const MemorySurface sealed_picture = picture;
  const std::string sealed = FrameMessageIn(picture, services.password);
  ASSERT_TRUE(seal::IsSealed(sealed));

  struct Case {
    const char* what;
    std::string password;
    std::string frame_message;  // written over the picture, or empty to keep the hidden one
    Notice notice;
  };
  std::string damaged = sealed;
  damaged[damaged.size() - 20] ^= 0x01;
  std::string newer = sealed;
  newer[8] = 2;
  std::string costly = sealed;
  costly[17] = '\x7F';  // memory far above what UnHide spends
  const std::vector<Case> cases = {
      {"same shift, other password", SameKeyOtherPassword(services.password), "", Notice::SealNotOpened},
      {"other shift", services.password + "!", "", Notice::NoHiddenMessage},
      {"one bit changed", services.password, damaged, Notice::SealNotOpened},
      {"cut inside the header", services.password, sealed.substr(0, 30), Notice::SealNotOpened},
      {"a later version", services.password, newer, Notice::SealTooNew},
      {"a cost beyond the bound", services.password, costly, Notice::SealTooNew},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_FALSE(c.password.empty());
    FakeServices s;
    operations::Operations o(s);
    s.Install(std::make_unique<MemorySurface>(
        c.frame_message.empty() ? sealed_picture
                                : Embedded(sealed_picture, codec::FrameMessage(c.frame_message), services.password)));
    s.password = c.password;
    s.message = "left from before";
    o.UnhideMessage();
    const auto notices = s.Notices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].notice, c.notice);
    ExpectBox(notices[0], Expected(c.notice));
    EXPECT_EQ(s.message, "");
    EXPECT_EQ(s.progress.value, 0);
  }
}

// An unsealed message that begins with the signature (only the services
// could give one: the window and quarrow-cli write every line break as CR
// LF) is hidden with its first LF as CR LF, and reads back as text.
TEST_F(SealedTest, AnUnsealedMessageNeverReadsBackAsASeal) {
  services.seal = false;
  const std::string message = std::string(seal::kSignature) + "\x01 not a seal";
  services.message = message;
  ops.HideMessage();
  ExpectOnlyNotice(Notice::Hidden);
  EXPECT_EQ(FrameMessageIn(services.Surface(), services.password), "\r" + message);
  services.ClearRecords();
  ops.UnhideMessage();
  ExpectOnlyNotice(Notice::Retrieved);
  EXPECT_EQ(services.message, "\r" + message);

  // Any other unsealed message is hidden exactly as before.
  services.message = "\r\nQRWSEAL";
  services.ClearRecords();
  ops.HideMessage();
  EXPECT_EQ(FrameMessageIn(services.Surface(), services.password), "\r\nQRWSEAL");
}

}  // namespace
}  // namespace quarrow::fakes
