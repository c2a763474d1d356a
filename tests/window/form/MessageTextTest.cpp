// The message text at the window boundary: line breaks and the length count.

#include <gtest/gtest.h>

#include "window/MessageText.h"

namespace quarrow::window {
namespace {

struct FromDocumentCase {
  const char16_t* raw;
  const char* utf8;
  std::int64_t length;
};

TEST(MessageText, DocumentToMessage) {
  const FromDocumentCase cases[] = {
      {u"", "", 0},
      {u"ab\u2029c", "ab\r\nc", 5},
      {u"\u2029", "\r\n", 2},
      {u"x\u2028y", "x\r\ny", 4},
      {u"a\u00A0b", "a\xC2\xA0" "b", 3},
      {u"\u20AC\u00E9", "\xE2\x82\xAC\xC3\xA9", 2},
      {u"tab\there", "tab\there", 8},
      {u"\U0001F600", "\xF0\x9F\x98\x80", 1},
      {u"\u2029\u2029", "\r\n\r\n", 4},
  };
  for (const auto& c : cases) {
    const QString raw = QString::fromUtf16(c.raw);
    SCOPED_TRACE(raw.toStdString());
    EXPECT_EQ(MessageFromDocument(raw), c.utf8);
    EXPECT_EQ(MessageLength(raw), c.length);
  }
}

struct ToDocumentCase {
  const char* utf8;
  const char16_t* shown;
};

TEST(MessageText, MessageToDocumentTurnsEveryBreakIntoOne) {
  const ToDocumentCase cases[] = {
      {"a\r\nb", u"a\nb"},
      {"a\rb", u"a\nb"},
      {"a\nb", u"a\nb"},
      {"a\r\r\nb", u"a\n\nb"},
      {"a\n\rb", u"a\n\nb"},
      {"\r\n", u"\n"},
      {"a\xC2\xA0\xE2\x82\xAC", u"a\u00A0\u20AC"},
      {"", u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(DocumentFromMessage(c.utf8), QString::fromUtf16(c.shown));
  }
}

}  // namespace
}  // namespace quarrow::window
