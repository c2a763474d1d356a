#include <string>
#include <vector>

#include "TestSupport.h"

namespace quarrow::fakes {
namespace {

using operations::Notice;
using operations::NoticeText;

// The one table of the notices' English texts and titles; every other test
// compares against NoticeText or the texts library, never a literal.
TEST(NoticeTableTest, EveryOutcomeHasItsText) {
  struct Case {
    Notice notice;
    operations::NoticeDetail detail;
    std::string prompt, title;
    BoxIcon icon;
  };
  const std::vector<Case> cases = {
      {Notice::FieldsBlank, {}, "Please fill in all the fields first !", "Error !", BoxIcon::Information},
      {Notice::PasswordBlank, {}, "Please enter a password first !", "Error !", BoxIcon::Information},
      {Notice::NoPicture, {}, "Please select a picture first !", "Error !", BoxIcon::Information},
      {Notice::Unrepresentable, operations::NoticeDetail::WithCharacters({U'\u03A9'}),
       "Sorry ! These characters cannot be used : \xCE\xA9", "Error !", BoxIcon::Information},
      {Notice::PasswordUnrepresentable, {}, "Sorry ! The password holds characters that cannot be used.", "Error !",
       BoxIcon::Information},
      {Notice::MessageHoldsEndMarker, {}, "Sorry ! The text cannot contain \"#end#\" or end with \"#end\" .",
       "Error !", BoxIcon::Information},
      {Notice::MessageTooLong, operations::NoticeDetail::WithExcess(1234567),
       "Sorry ! The message is 1234567 characters longer than the picture can hold !", "Error !",
       BoxIcon::Information},
      {Notice::MessageTooLong, operations::NoticeDetail::WithExcess(9),
       "Sorry ! The message is 9 characters longer than the picture can hold !", "Error !", BoxIcon::Information},
      {Notice::Hidden, {}, "The Message was hidden in the picture successfully !", "Quarrow !", BoxIcon::Information},
      {Notice::Retrieved, {}, "The Message was successfully retrieved from the picture !", "Quarrow !",
       BoxIcon::Information},
      {Notice::NoHiddenMessage, {},
       "Sorry ! No Hidden message was found in the picture..\r\nOr maybe u have entered an incorrect password !",
       "Quarrow !", BoxIcon::Information},
      {Notice::SealNotOpened, {}, "Sorry ! This message is sealed, and this password does not open it.", "Quarrow !",
       BoxIcon::Information},
      {Notice::SealTooNew, {}, "Sorry ! This message is sealed in a newer format than this version can open.",
       "Quarrow !", BoxIcon::Information},
      {Notice::UnexpectedFailure, {}, "Sorry ! An unexpected error occurred.\r\nThe program will now close !",
       "Quarrow !", BoxIcon::Critical},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prompt);
    const auto box = NoticeText(c.notice, c.detail);
    EXPECT_EQ(box.prompt, c.prompt);
    EXPECT_EQ(box.title, c.title);
    EXPECT_EQ(box.icon, c.icon);
  }
  EXPECT_EQ(operations::kErrorTitle, "Error !");
  EXPECT_EQ(operations::kProductTitle, "Quarrow !");
  EXPECT_EQ(operations::kAboutTitle, "About !");
}

TEST(NoticeTableTest, UnrepresentableListsAtMostTwentyCharacters) {
  struct Case {
    std::vector<char32_t> characters;
    std::string listed;
  };
  std::vector<char32_t> twenty, twenty_one;
  std::string twenty_listed;
  for (char32_t ch = 0x0410; ch < 0x0410 + 21; ++ch) {
    twenty_one.push_back(ch);
    if (ch == 0x0410 + 20) continue;
    twenty.push_back(ch);
    twenty_listed += (twenty_listed.empty() ? "" : " ") + codec::Utf8Of(ch);
  }
  const std::vector<Case> cases = {
      {{U'\u03A9'}, "\xCE\xA9"},
      {{U'\U0001F600', U'\u03A9', U'\uFFFD'}, "\xF0\x9F\x98\x80 \xCE\xA9 \xEF\xBF\xBD"},
      {twenty, twenty_listed},
      {twenty_one, twenty_listed + " ..."},
  };
  // The text before the list, as the table has it.
  const std::string source(operations::NoticeSource(Notice::Unrepresentable).prompt);
  const std::string before_list = source.substr(0, source.find("%1"));
  for (const Case& c : cases) {
    const auto box = NoticeText(Notice::Unrepresentable, operations::NoticeDetail::WithCharacters(c.characters));
    EXPECT_EQ(box.prompt, before_list + c.listed);
    EXPECT_EQ(box.title, operations::kErrorTitle);
    EXPECT_EQ(box.icon, BoxIcon::Information);
  }
}

}  // namespace
}  // namespace quarrow::fakes
