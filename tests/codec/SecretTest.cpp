#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "codec/Secret.h"

namespace quarrow::codec {
namespace {

TEST(SecretTest, WipeZeroesEveryByteItIsGiven) {
  std::array<char, 40> bytes{};
  bytes.fill('p');
  Wipe(bytes.data() + 4, 30);
  for (std::size_t i = 0; i < bytes.size(); ++i) EXPECT_EQ(bytes[i], i >= 4 && i < 34 ? '\0' : 'p') << i;
  Wipe(nullptr, 0);
}

TEST(SecretTest, WipingAStringEmptiesItAndKeepsItsBuffer) {
  std::string text(100, 'p');
  text.resize(3);
  const std::size_t capacity = text.capacity();
  Wipe(text);
  EXPECT_TRUE(text.empty());
  EXPECT_EQ(text.capacity(), capacity);
}

TEST(SecretTest, HoldsItsTextThroughCopiesMovesAndGrowth) {
  // A short text lives inside the string, a long one on the heap: both ways.
  for (const std::string_view text : {std::string_view("pass"), std::string_view("a password longer than a short string")}) {
    SCOPED_TRACE(std::string(text));
    std::string source(text);
    const Secret taken(std::move(source));
    EXPECT_EQ(taken.view(), text);
    EXPECT_TRUE(source.empty());  // NOLINT(bugprone-use-after-move): Secret leaves it wiped and empty.

    Secret copy(taken.view());
    EXPECT_EQ(copy.view(), text);
    Secret moved(std::move(copy));
    EXPECT_EQ(moved.view(), text);
    EXPECT_TRUE(copy.view().empty());  // NOLINT(bugprone-use-after-move): a moved-from secret is empty.

    Secret assigned;
    assigned = std::move(moved);
    EXPECT_EQ(assigned.view(), text);

    Secret grown;
    for (const char c : text) grown.Append(c);
    EXPECT_EQ(grown.view(), text);
    grown.Clear();
    EXPECT_TRUE(grown.view().empty());
  }
}

}  // namespace
}  // namespace quarrow::codec
