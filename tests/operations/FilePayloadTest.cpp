// Hide and UnHide of a file in place of the message, through the services.

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "CheapDerivation.h"
#include "TestSupport.h"
#include "seal/HiddenWell.h"
#include "seal/Payload.h"

namespace quarrow::fakes {
namespace {

using codec::MemorySurface;
using operations::ChosenFile;
using operations::FallbackReason;
using operations::FileDelivery;
using operations::Notice;
using operations::StoredNameOutcome;

constexpr std::int64_t kSide = 300;

std::string RandomBytes(std::size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::string out(n, '\0');
  for (auto& c : out) c = static_cast<char>(gen() & 0xFF);
  return out;
}

std::string LogLines(std::size_t n) {
  std::string out;
  for (std::size_t i = 0; out.size() < n; ++i) {
    out += "2026-12-26 03:" + std::to_string(10 + i % 50) + " quarrow: saved picture " + std::to_string(i % 97) + "\n";
  }
  out.resize(n);
  return out;
}

std::string Size8(std::uint64_t v) {
  std::string out;
  for (int i = 0; i < 8; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
  return out;
}

class FilePayloadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    surface = &services.Install(PatternSurface(kSide, kSide));
    services.password = "Kennwort";
    // A file is sealed whatever the seal box says.
    services.seal = false;
  }

  void Choose(const std::string& name, const std::string& bytes) {
    services.file_to_hide = ChosenFile{name, static_cast<std::int64_t>(bytes.size())};
    services.file_bytes = bytes;
  }

  // Hides record directly, as a crafted picture would hold it.
  void Plant(const std::string& record) {
    std::vector<codec::PixelWord> copy;
    const seal::WellPlan plan = seal::PlanWell(seal::PixelsOf(*surface, copy), record, services.password, CheapWell());
    ASSERT_TRUE(plan.ok());
    seal::ApplyWell(*surface, plan.changes);
  }

  std::vector<Notice> NoticeKinds() const {
    std::vector<Notice> out;
    for (const auto& n : services.Notices()) out.push_back(n.notice);
    return out;
  }

  FakeServices services;
  MemorySurface* surface = nullptr;
  operations::Operations ops{services, CheapWell()};
};

TEST_F(FilePayloadTest, FilesRoundTripByteForByteUnderTheirName) {
  const std::int64_t room = operations::FileCapacity(kSide * kSide, 20);
  struct Case {
    std::string name, bytes;
  };
  const std::vector<Case> cases = {
      {"key.bin", RandomBytes(static_cast<std::size_t>(room) / 2, 1)},
      {"\xC3\xA9t\xC3\xA9 \xD0\x96\xF0\x9F\x99\x82.dat", RandomBytes(100, 2)},
      {"empty", ""},
      {"notes.txt", LogLines(3 * static_cast<std::size_t>(room))},  // fits only compressed
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    services.Install(PatternSurface(kSide, kSide));
    surface = static_cast<MemorySurface*>(&services.Surface());
    services.ClearRecords();
    services.delivered.clear();
    Choose(c.name, c.bytes);
    ops.HideMessage();
    ASSERT_EQ(NoticeKinds(), std::vector<Notice>{Notice::Hidden});

    services.file_to_hide.reset();
    services.ClearRecords();
    ops.UnhideMessage();
    EXPECT_EQ(NoticeKinds(), std::vector<Notice>{Notice::Retrieved});
    ASSERT_EQ(services.delivered.size(), 1u);
    EXPECT_EQ(services.delivered[0].name.name, c.name);
    EXPECT_EQ(services.delivered[0].name.outcome, StoredNameOutcome::Kept);
    EXPECT_EQ(services.delivered[0].bytes, c.bytes);
    EXPECT_EQ(services.message, "");
  }
}

TEST_F(FilePayloadTest, AFileBeyondTheReadLimitIsRefusedBeforeReading) {
  const MemorySurface before = *surface;
  const std::int64_t limit = operations::FileReadLimit(kSide * kSide, 8);
  const std::int64_t room = operations::FileCapacity(kSide * kSide, 8);
  EXPECT_EQ(limit, room * operations::kFileReadFactor);
  services.file_to_hide = ChosenFile{"huge.iso", limit + 1};
  ops.HideMessage();
  ASSERT_EQ(NoticeKinds(), std::vector<Notice>{Notice::MessageTooLong});
  EXPECT_EQ(services.Notices()[0].detail.excess, limit + 1 - room);
  EXPECT_TRUE(services.read_limits.empty());
  EXPECT_EQ(surface->Words(), before.Words());
}

TEST_F(FilePayloadTest, AFileThatDoesNotFitEvenCompressedLeavesThePicture) {
  const MemorySurface before = *surface;
  const std::int64_t room = operations::FileCapacity(kSide * kSide, 9);
  Choose("noise.bin", RandomBytes(static_cast<std::size_t>(room) + 1, 3));
  ops.HideMessage();
  ASSERT_EQ(NoticeKinds(), std::vector<Notice>{Notice::MessageTooLong});
  EXPECT_EQ(services.Notices()[0].detail.excess, 1);
  EXPECT_EQ(services.read_limits, std::vector<std::int64_t>{operations::FileReadLimit(kSide * kSide, 9)});
  EXPECT_EQ(surface->Words(), before.Words());
}

TEST_F(FilePayloadTest, ChecksBeforeTheFileAndAFailedReadChangeNothing) {
  const MemorySurface before = *surface;
  Choose("a.txt", "abc");
  services.password = "  ";
  ops.HideMessage();
  EXPECT_EQ(NoticeKinds(), std::vector<Notice>{Notice::FieldsBlank});
  services.password = "Kennwort";
  services.ClearRecords();
  services.file_bytes.reset();  // the window told why it could not read it
  ops.HideMessage();
  EXPECT_TRUE(services.Notices().empty());
  EXPECT_EQ(services.read_limits.size(), 1u);
  EXPECT_EQ(surface->Words(), before.Words());
}

TEST_F(FilePayloadTest, HostileStoredNamesReachTheServicesMadeSafe) {
  struct Case {
    std::string stored, name;
    StoredNameOutcome outcome;
    FallbackReason reason;
  };
  const std::vector<Case> cases = {
      {"../../../../etc/passwd", "passwd", StoredNameOutcome::PathDropped, FallbackReason::None},
      {"..", "quarrow-file", StoredNameOutcome::FellBack, FallbackReason::DotName},
      {"", "quarrow-file", StoredNameOutcome::FellBack, FallbackReason::Empty},
      {std::string("a\0b", 3), "quarrow-file", StoredNameOutcome::FellBack, FallbackReason::Control},
      {".bashrc", "quarrow-file", StoredNameOutcome::FellBack, FallbackReason::Hidden},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    services.Install(PatternSurface(kSide, kSide));
    surface = static_cast<MemorySurface*>(&services.Surface());
    services.delivered.clear();
    std::string record("\x01\x00", 2);
    record += static_cast<char>(c.stored.size());
    record += c.stored + Size8(4) + "evil";
    Plant(record);
    ops.UnhideMessage();
    ASSERT_EQ(services.delivered.size(), 1u);
    EXPECT_EQ(services.delivered[0].name.name, c.name);
    EXPECT_EQ(services.delivered[0].name.outcome, c.outcome);
    EXPECT_EQ(services.delivered[0].name.reason, c.reason);
    EXPECT_EQ(services.delivered[0].bytes, "evil");
  }
}

TEST_F(FilePayloadTest, RecordsThatAreNewerOrMalformedAreToldSo) {
  struct Case {
    const char* what;
    std::string record;
    Notice notice;
  };
  const std::vector<Case> cases = {
      {"a newer kind", std::string("\x02" "data"), Notice::SealTooNew},
      {"a newer compression", std::string("\x01\x07\x01" "a", 4) + Size8(1) + "x", Notice::SealTooNew},
      {"cut", std::string("\x01\x00\x05" "ab", 5), Notice::SealNotOpened},
      {"lying size", std::string("\x01\x00\x01" "a", 4) + Size8(99) + "x", Notice::SealNotOpened},
      {"a bomb beyond the picture's limit", std::string("\x01\x01\x01" "a", 4) + Size8(std::uint64_t{1} << 30) + "xx",
       Notice::SealNotOpened},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    services.Install(PatternSurface(kSide, kSide));
    surface = static_cast<MemorySurface*>(&services.Surface());
    services.ClearRecords();
    Plant(c.record);
    ops.UnhideMessage();
    EXPECT_EQ(NoticeKinds(), std::vector<Notice>{c.notice});
    EXPECT_TRUE(services.delivered.empty());
  }
}

TEST_F(FilePayloadTest, AFileNotSavedIsNoSuccess) {
  Choose("a.txt", "abc");
  ops.HideMessage();
  services.file_to_hide.reset();
  for (const FileDelivery delivery : {FileDelivery::Cancelled, FileDelivery::Failed}) {
    services.ClearRecords();
    services.delivery = delivery;
    ops.UnhideMessage();
    EXPECT_TRUE(services.Notices().empty());
  }
}

}  // namespace
}  // namespace quarrow::fakes
