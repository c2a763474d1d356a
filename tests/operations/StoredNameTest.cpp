#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "operations/StoredName.h"

namespace quarrow::operations {
namespace {

using namespace std::string_literals;

struct Case {
  const char* what;
  std::string stored;
  std::string name;
  StoredNameOutcome outcome;
  FallbackReason reason;
};

constexpr auto K = StoredNameOutcome::Kept;
constexpr auto P = StoredNameOutcome::PathDropped;
constexpr auto F = StoredNameOutcome::FellBack;
const std::string fb(kFallbackName);

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

TEST(StoredNameTest, HostileNamesBecomeOneSafeBaseName) {
  const std::vector<Case> cases = {
      {"plain", "report.pdf", "report.pdf", K, FallbackReason::None},
      {"non-ASCII", "\xC3\xA9t\xC3\xA9 \xD0\x96\xF0\x9F\x99\x82.txt", "\xC3\xA9t\xC3\xA9 \xD0\x96\xF0\x9F\x99\x82.txt", K, FallbackReason::None},
      {"spaces and dashes", "-rf  x y", "-rf  x y", K, FallbackReason::None},
      {"dot inside", "a..b", "a..b", K, FallbackReason::None},
      {"longest", std::string(255, 'a'), std::string(255, 'a'), K, FallbackReason::None},
      {"255 bytes, two-byte letters", Repeat("\xC3\xA9", 127) + "a", Repeat("\xC3\xA9", 127) + "a", K, FallbackReason::None},
      {"256 bytes, two-byte letters", Repeat("\xC3\xA9", 128), fb, F, FallbackReason::TooLong},
      {"absolute path", "/etc/passwd", "passwd", P, FallbackReason::None},
      {"climbing path", "../../../home/u/.bashrc", fb, F, FallbackReason::Hidden},
      {"climbing to a plain name", "../../x", "x", P, FallbackReason::None},
      {"Windows path", "C:\\Users\\u\\evil.exe", "evil.exe", P, FallbackReason::None},
      {"mixed separators", "a/b\\c", "c", P, FallbackReason::None},
      {"folder only", "dir/", fb, F, FallbackReason::Empty},
      {"just a slash", "/", fb, F, FallbackReason::Empty},
      {"empty", "", fb, F, FallbackReason::Empty},
      {"dot", ".", fb, F, FallbackReason::DotName},
      {"dot-dot", "..", fb, F, FallbackReason::DotName},
      {"dot-dot at the end of a path", "a/..", fb, F, FallbackReason::DotName},
      {"dot-dot-dot", "...", fb, F, FallbackReason::Hidden},
      {"starts with dot-dot", "..hidden", fb, F, FallbackReason::Hidden},
      {"hidden file", ".profile", fb, F, FallbackReason::Hidden},
      {"NUL inside", "a\0b"s, fb, F, FallbackReason::Control},
      {"NUL only", "\0"s, fb, F, FallbackReason::Control},
      {"NUL before the last separator", "ok\0/../x"s, "x", P, FallbackReason::None},
      {"newline", "a\nb", fb, F, FallbackReason::Control},
      {"escape sequence", "\x1B[31mred", fb, F, FallbackReason::Control},
      {"tab", "a\tb", fb, F, FallbackReason::Control},
      {"DEL", "a\x7F", fb, F, FallbackReason::Control},
      {"C1 NEL", "a\xC2\x85" "b", fb, F, FallbackReason::Control},
      {"C1 CSI", "\xC2\x9B" "31m", fb, F, FallbackReason::Control},
      {"right-to-left override", "invoice\xE2\x80\xAEtxt.exe", fb, F, FallbackReason::Bidi},
      {"right-to-left isolate", "a\xE2\x81\xA7" "b", fb, F, FallbackReason::Bidi},
      {"right-to-left mark", "\xE2\x80\x8F" "a", fb, F, FallbackReason::Bidi},
      {"Latin-1 byte", "caf\xE9", fb, F, FallbackReason::NotUtf8},
      {"overlong slash", "a\xC0\xAF" "b", fb, F, FallbackReason::NotUtf8},
      {"overlong dot-dot", "\xC0\xAE\xC0\xAE", fb, F, FallbackReason::NotUtf8},
      {"surrogate", "\xED\xA0\x80", fb, F, FallbackReason::NotUtf8},
      {"cut sequence", "a\xE2\x82", fb, F, FallbackReason::NotUtf8},
      {"above U+10FFFF", "\xF4\x90\x80\x80", fb, F, FallbackReason::NotUtf8},
      {"256 bytes", std::string(256, 'a'), fb, F, FallbackReason::TooLong},
      {"long path, short base", std::string(4000, 'd') + "/k", "k", P, FallbackReason::None},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const SafeName got = SafeStoredName(c.stored);
    EXPECT_EQ(got.name, c.name);
    EXPECT_EQ(got.outcome, c.outcome);
    EXPECT_EQ(got.reason, c.reason);
    EXPECT_FALSE(got.name.empty());
    EXPECT_EQ(got.name.find_first_of("/\\\0"s), std::string::npos);
    EXPECT_NE(got.name.front(), '.');
  }
}

}  // namespace
}  // namespace quarrow::operations
