// Hide and UnHide of sealed messages. A sealed Hide writes a hidden well
// (version 2); version 1 seals, no longer written, are made here with
// seal::Seal and must still open. The well's key derivation is the cheap
// stand-in except where a case says otherwise; each version 1 seal and
// opening derives a key at the program's own cost (about 0.1 s), so those
// cases are grouped.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "CheapDerivation.h"
#include "TestSupport.h"
#include "seal/HiddenWell.h"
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

int Channel(const MemorySurface& s, std::int64_t e) {
  return static_cast<int>(s.Words()[static_cast<std::size_t>(e / 3)] >> (16 - 8 * (e % 3)) & 0xFFu);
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
  operations::Operations ops{services, CheapWell()};
};

TEST_F(SealedTest, AnyCharacterAndAnyPasswordRoundTripSealed) {
  struct Case {
    std::string password, message;
  };
  const std::vector<Case> cases = {
      {"Kennwort", "Привет, мир"},                                                  // Cyrillic
      {"Пароль", "Γειά σου κόσμε\r\nδεύτερη γραμμή\r\n"},                           // Cyrillic password, CR LF
      {"🔑 key", "\xF0\x9F\x91\x8B\xF0\x9F\x8F\xBD and #end# and \xE2\x82\xAC"},  // emoji, the end marker
      {"Kennwort", std::string(seal::kSignature) + "a seal's signature as text"},
  };
  const MemorySurface cover = static_cast<const MemorySurface&>(services.Surface());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    services.Install(std::make_unique<MemorySurface>(cover));
    services.password = c.password;
    services.message = c.message;
    services.seal = true;
    services.ClearRecords();
    ops.HideMessage();
    ExpectOnlyNotice(Notice::Hidden);
    EXPECT_EQ(services.progress.max, seal::WellProgress::kTotal);
    EXPECT_EQ(services.progress.value, 0);
    const auto& stego = static_cast<const MemorySurface&>(services.Surface());
    std::int64_t changed = 0;
    for (std::int64_t e = 0; e < 3 * stego.PixelCount(); ++e) {
      const int d = Channel(stego, e) - Channel(cover, e);
      EXPECT_LE(std::abs(d), 1);
      changed += d != 0 ? 1 : 0;
    }
    EXPECT_GT(changed, 0);
    // No frame, no marker, for this password's shift or any other.
    for (int key = 0; key < 256; ++key) {
      codec::FrameReader frame(codec::WholeTriples(stego));
      for (std::int64_t k = 0; k < 17 && !frame.Done(); ++k) {
        frame.Feed(static_cast<std::uint8_t>(codec::DecodeByteWithKey(codec::ExtractCode(stego, k), key)));
      }
      EXPECT_FALSE(frame.ExpectedCount() > 0) << key;
    }

    services.seal = false;  // UnHide needs no control
    services.message = "left from before";
    services.progress = {55, 5};
    services.ClearRecords();
    ops.UnhideMessage();
    ExpectOnlyNotice(Notice::Retrieved);
    EXPECT_EQ(services.message, c.message);
    EXPECT_EQ(services.progress.max, 55);
    EXPECT_EQ(services.progress.value, 0);
  }
}

// A wrong password and a picture with nothing in it are the same notice,
// and so is a well one of whose changes was undone.
TEST_F(SealedTest, WrongPasswordCleanPictureAndDamageGiveTheSameNotice) {
  const MemorySurface cover = static_cast<const MemorySurface&>(services.Surface());
  services.message = "Тайна";
  ops.HideMessage();
  ExpectOnlyNotice(Notice::Hidden);
  const MemorySurface stego = static_cast<const MemorySurface&>(services.Surface());
  std::int64_t first_change = -1;
  for (std::int64_t e = 0; e < 3 * stego.PixelCount() && first_change < 0; ++e) {
    if (Channel(stego, e) != Channel(cover, e)) first_change = e;
  }
  ASSERT_GE(first_change, 0);
  MemorySurface damaged = stego;
  const std::int64_t p = first_change / 3;
  damaged.WritePixel(p % damaged.Width(), p / damaged.Width(), cover.ReadPixel(p % cover.Width(), p / cover.Width()));

  struct Case {
    const char* what;
    const MemorySurface* picture;
    std::string password;
  };
  const std::vector<Case> cases = {
      {"wrong password", &stego, "Kennwort!"},
      {"same shift, other password", &stego, SameKeyOtherPassword("Kennwort")},
      {"clean picture", &cover, "Kennwort"},
      {"a change undone", &damaged, "Kennwort"},
      {"a password outside the code page", &stego, "Ключ"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeServices s;
    operations::Operations o(s, CheapWell());
    s.Install(std::make_unique<MemorySurface>(*c.picture));
    s.password = c.password;
    s.message = "left from before";
    s.progress = {55, 5};
    o.UnhideMessage();
    const auto notices = s.Notices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].notice, Notice::NoHiddenMessage);
    EXPECT_EQ(s.message, "");
    EXPECT_EQ(s.progress.max, 55);
    EXPECT_EQ(s.progress.value, 5);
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
      // Malformed UTF-8 is no character, sealed or not.
      {"pw", "ok\xFF then \xC3", Notice::Unrepresentable, {U'\uFFFD'}},
      {"Пароль", "ok\xFF", Notice::Unrepresentable, {U'\uFFFD'}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.password + "|" + c.message);
    FakeServices s;
    operations::Operations o(s, CheapWell());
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

// The size check counts UTF-8 bytes (two for each Cyrillic letter) against
// the sealed capacity: 2347 pixels hold 7 bytes, 2346 only 6.
TEST_F(SealedTest, LengthCheckUsesTheSealedCapacity) {
  const std::string message = "Щ12345";  // 7 UTF-8 bytes
  EXPECT_EQ(operations::SealedCapacity(2347), 7);
  EXPECT_EQ(operations::SealedCapacity(2346), 6);
  EXPECT_EQ(operations::SealedCapacity(100), 0);
  EXPECT_EQ(operations::SealedCapacity(0), 0);
  for (const std::int64_t pixels : {2347, 2346}) {
    SCOPED_TRACE(pixels);
    FakeServices s;
    operations::Operations o(s, CheapWell());
    auto& surface = s.Install(std::make_unique<CountingSurface>(pixels, 1));
    FillPattern(surface.Inner(), 5);
    s.seal = true;
    s.password = "pw";
    s.message = message;
    o.HideMessage();
    const auto notices = s.Notices();
    ASSERT_EQ(notices.size(), 1u);
    if (pixels == 2347) {
      EXPECT_EQ(notices[0].notice, Notice::Hidden);
      EXPECT_GT(surface.PixelsWritten(), 0);
      EXPECT_EQ(surface.MostReadsOfOnePixel(), 2);  // the copy read once, each changed pixel once more
      s.ClearRecords();
      s.message.clear();
      o.UnhideMessage();
      EXPECT_EQ(s.message, message);
    } else {
      EXPECT_EQ(notices[0].notice, Notice::MessageTooLong);
      EXPECT_EQ(notices[0].detail.excess, 1);
      EXPECT_EQ(surface.PixelsWritten(), 0);
    }
  }
}

// Exit during the well's work (an event pump while it runs): the work stops,
// nothing is written and no box is shown.
TEST_F(SealedTest, AbandonedWhileTheWellWorks) {
  std::mutex mutex;
  std::condition_variable signal;
  bool released = false;
  seal::WellSettings held = CheapWell();
  held.derive = [&](std::span<std::uint8_t, seal::kWellKeyBytes> out, std::string_view password,
                    std::span<const std::uint8_t, seal::kWellSaltSize> salt) {
    std::unique_lock lock(mutex);
    signal.wait(lock, [&] { return released; });
    return CheapDerivation(out, password, salt);
  };
  for (const bool hide : {true, false}) {
    SCOPED_TRACE(hide);
    FakeServices s;
    operations::Operations o(s, held);
    const MemorySurface cover = *PatternSurface(120, 100);
    s.Install(std::make_unique<MemorySurface>(cover));
    s.seal = hide;
    s.password = "Ключ";
    s.message = "Тайна";
    released = false;
    s.on_pump = [&] {
      o.AbandonRun();
      const std::lock_guard lock(mutex);
      released = true;
      signal.notify_all();
    };
    if (hide) {
      o.HideMessage();
    } else {
      o.UnhideMessage();
    }
    EXPECT_TRUE(s.Notices().empty());
    EXPECT_GE(s.pumps, 1);
    EXPECT_EQ(static_cast<const MemorySurface&>(s.Surface()).Words(), cover.Words());
    EXPECT_FALSE(o.RunUnderWay());
  }
}

// A fault of the event pump while the well works: the work is stopped and
// waited for, then the unexpected-failure path; nothing is written.
TEST_F(SealedTest, AFaultOfThePumpWhileTheWellWorks) {
  std::mutex mutex;
  std::condition_variable signal;
  bool released = false;
  seal::WellSettings held = CheapWell();
  held.derive = [&](std::span<std::uint8_t, seal::kWellKeyBytes> out, std::string_view password,
                    std::span<const std::uint8_t, seal::kWellSaltSize> salt) {
    std::unique_lock lock(mutex);
    signal.wait(lock, [&] { return released; });
    return CheapDerivation(out, password, salt);
  };
  FakeServices s;
  operations::Operations o(s, held);
  const MemorySurface cover = *PatternSurface(120, 100);
  s.Install(std::make_unique<MemorySurface>(cover));
  s.seal = true;
  s.password = "pw";
  s.message = "Тайна";
  s.on_pump = [&] {
    {
      const std::lock_guard lock(mutex);
      released = true;
      signal.notify_all();
    }
    throw std::runtime_error("the window failed");
  };
  o.HideMessage();
  EXPECT_EQ(s.Kinds(), (std::vector<CallKind>{CallKind::Notice, CallKind::CloseWindow, CallKind::EndProgram}));
  EXPECT_EQ(s.Notices()[0].notice, Notice::UnexpectedFailure);
  EXPECT_EQ(static_cast<const MemorySurface&>(s.Surface()).Words(), cover.Words());
}

// No thread to be had: the well's work runs inline, without pumps, and
// still hides and reads.
TEST_F(SealedTest, WithoutThreadsTheWorkRunsInline) {
  seal::WellSettings none = CheapWell();
  none.start_thread = [](std::function<void()>) -> std::thread {
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
  };
  FakeServices s;
  operations::Operations o(s, none);
  s.Install(PatternSurface(120, 100));
  s.seal = true;
  s.password = "pw";
  s.message = "Тайна";
  o.HideMessage();
  ASSERT_EQ(s.Notices().size(), 1u);
  EXPECT_EQ(s.Notices()[0].notice, Notice::Hidden);
  s.ClearRecords();
  s.message.clear();
  o.UnhideMessage();
  EXPECT_EQ(s.message, "Тайна");
  EXPECT_EQ(s.pumps, 0);
}

// The real key derivation, once each way.
TEST_F(SealedTest, RoundTripWithArgon2id) {
  FakeServices s;
  operations::Operations o(s);
  s.Install(PatternSurface(200, 150));
  s.seal = true;
  s.password = "Пароль 42";
  s.message = "Привет 👋\r\nΓειά";
  o.HideMessage();
  ASSERT_EQ(s.Notices().size(), 1u);
  EXPECT_EQ(s.Notices()[0].notice, Notice::Hidden);
  s.ClearRecords();
  s.message.clear();
  o.UnhideMessage();
  EXPECT_EQ(s.message, "Привет 👋\r\nΓειά");
  s.ClearRecords();
  s.password = "Пароль 43";
  o.UnhideMessage();
  ASSERT_EQ(s.Notices().size(), 1u);
  EXPECT_EQ(s.Notices()[0].notice, Notice::NoHiddenMessage);
}

// Version 1 seals, as pictures written before hold them.
TEST_F(SealedTest, VersionOneSealsStillOpenAndAreToldApart) {
  const MemorySurface& cover = static_cast<const MemorySurface&>(services.Surface());
  const std::string message = "Тайна";
  const seal::SealResult made = seal::Seal(message, services.password);
  ASSERT_TRUE(made.ok());
  const std::string& sealed = made.bytes;

  struct Case {
    const char* what;
    std::string password;
    std::string frame_message;
    Notice notice;
  };
  std::string damaged = sealed;
  damaged[damaged.size() - 20] ^= 0x01;
  std::string newer = sealed;
  newer[8] = 2;
  std::string costly = sealed;
  costly[17] = '\x7F';  // memory far above what UnHide spends
  const std::vector<Case> cases = {
      {"the right password", services.password, sealed, Notice::Retrieved},
      {"same shift, other password", SameKeyOtherPassword(services.password), sealed, Notice::SealNotOpened},
      {"other shift", services.password + "!", sealed, Notice::NoHiddenMessage},
      {"one bit changed", services.password, damaged, Notice::SealNotOpened},
      {"cut inside the header", services.password, sealed.substr(0, 30), Notice::SealNotOpened},
      {"a later version", services.password, newer, Notice::SealTooNew},
      {"a cost beyond the bound", services.password, costly, Notice::SealTooNew},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_FALSE(c.password.empty());
    FakeServices s;
    operations::Operations o(s, CheapWell());
    s.Install(std::make_unique<MemorySurface>(Embedded(cover, codec::FrameMessage(c.frame_message), services.password)));
    s.password = c.password;
    s.message = "left from before";
    o.UnhideMessage();
    const auto notices = s.Notices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].notice, c.notice);
    ExpectBox(notices[0], Expected(c.notice));
    EXPECT_EQ(s.message, c.notice == Notice::Retrieved ? message : "");
    EXPECT_EQ(s.progress.value, 0);
  }
}

// A version 1 seal whose signature is damaged (any byte changed, or cut to
// 1 to 7 bytes) is refused as a damaged seal, never shown as a message.
TEST_F(SealedTest, ADamagedSignatureIsADamagedSeal) {
  const std::string tail = std::string("\x01\x01\x02\x00\x00\x00", 6) + std::string(60, 'k');
  std::vector<std::string> frames;
  for (std::size_t i = 0; i < seal::kSignature.size(); ++i) {
    for (const unsigned char change : {0x01, 0x80, 0x5A}) {
      std::string s = std::string(seal::kSignature) + tail;
      s[i] = static_cast<char>(s[i] ^ change);
      frames.push_back(s);
    }
  }
  for (std::size_t n = 1; n < seal::kSignature.size(); ++n) frames.emplace_back(seal::kSignature.substr(0, n));
  std::string two_bits = std::string(seal::kSignature) + "x";
  two_bits[2] ^= 0x04;
  two_bits[6] ^= 0x10;
  frames.push_back(two_bits);
  for (const std::string& f : frames) {
    SCOPED_TRACE(testing::PrintToString(f));
    EXPECT_TRUE(operations::LooksLikeDamagedSeal(f));
    FakeServices s;
    operations::Operations o(s, CheapWell());
    s.Install(std::make_unique<MemorySurface>(
        Embedded(static_cast<const MemorySurface&>(services.Surface()), codec::FrameMessage(f), "pw")));
    s.password = "pw";
    o.UnhideMessage();
    const auto notices = s.Notices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].notice, Notice::SealNotOpened);
    EXPECT_EQ(s.message, "");
  }
  // Not close: three bits, two bytes changed; longer texts that only share
  // a part; plain text.
  for (const std::string& f : {std::string("\nQRWSxxL"), std::string("\r\nQRWSEAL"), std::string("QRWSEAL"),
                               std::string("hello"), std::string()}) {
    EXPECT_FALSE(operations::LooksLikeDamagedSeal(f)) << testing::PrintToString(f);
  }
}

// Hide never writes an unsealed message that UnHide would take for a seal,
// whole or damaged: with a lone LF first, that LF is hidden as CR LF (which
// shows the same); without it, the message is refused.
TEST_F(SealedTest, AnUnsealedMessageNeverReadsBackAsASeal) {
  struct Case {
    std::string message;
    bool refused;
  };
  const std::vector<Case> cases = {
      {std::string(seal::kSignature) + "\x01 not a seal", false},
      {"\nQRWSEAX and more", false},
      {"\nQRW", false},
      {"\n", false},
      {"JQRWSEAL", true},  // 'J' is LF with one bit more
      {"xQRWSEAL is my word", true},
  };
  services.seal = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.message));
    services.message = c.message;
    services.ClearRecords();
    ops.HideMessage();
    if (c.refused) {
      ExpectOnlyNotice(Notice::MessageLooksSealed);
      continue;
    }
    ExpectOnlyNotice(Notice::Hidden);
    EXPECT_EQ(FrameMessageIn(services.Surface(), services.password), "\r" + c.message);
    services.ClearRecords();
    ops.UnhideMessage();
    ExpectOnlyNotice(Notice::Retrieved);
    EXPECT_EQ(services.message, "\r" + c.message);
  }

  // Any other unsealed message is hidden exactly as before.
  for (const std::string message : {"\r\nQRWSEAL", "QRWSEAL", "\nQRWSxxL"}) {
    services.message = message;
    services.ClearRecords();
    ops.HideMessage();
    ExpectOnlyNotice(Notice::Hidden);
    EXPECT_EQ(FrameMessageIn(services.Surface(), services.password), message);
  }
}

}  // namespace
}  // namespace quarrow::fakes
