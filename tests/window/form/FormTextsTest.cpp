// The one table of the window's own texts in English, as the user reads
// them: the window's tests compare against these functions, never a literal.
// The boxes' titles are the notices' (pinned in tests/operations).

#include <gtest/gtest.h>

#include <QString>
#include <string_view>
#include <vector>

#include "operations/NoticeTable.h"
#include "window/FormTexts.h"

namespace quarrow::window {
namespace {

QString FromTable(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

TEST(FormTexts, EveryTextOfTheWindow) {
  struct Case {
    const char* what;
    QString text;
    QString expected;
  };
  const std::vector<Case> cases = {
      {"caption", CaptionText(),
       QStringLiteral(" Quarrow !") + QString(61, u' ') + QStringLiteral("Developed by : Tavrel ")},
      {"about", AboutText(),
       QStringLiteral("\r\nQUARROW ! can hide a message in any picture.\r\nDeveloped By: Tavrel\r\n"
                      "Date: 12 / October / 2007\r\nCompany Name: Kestovar\r\n"
                      "Company Website: https://www.kestovar.example\r\nPersonal Web: https://tavrel.example\r\n"
                      "Email ID: tavrel@kestovar.example")},
      {"about title", AboutTitle(), FromTable(operations::kAboutTitle)},
      {"farewell", FarewellText(),
       QStringLiteral("Thanks for using \"QUARROW !\"\r\nSend me your feedbacks about this software.")},
      {"product title", ProductTitle(), FromTable(operations::kProductTitle)},
      {"error title", ErrorTitle(), FromTable(operations::kErrorTitle)},
      {"no picture", NoPictureText(), QStringLiteral("No Picture is selected !")},
      {"capacity 0", CapacityText(0), QStringLiteral("This picture can contain upto 0 characters.")},
      {"capacity 102378", CapacityText(102378), QStringLiteral("This picture can contain upto 102378 characters.")},
      {"capacity 89478463", CapacityText(89478463),
       QStringLiteral("This picture can contain upto 89478463 characters.")},
      {"length label", LengthLabelText(), QStringLiteral("Text Length :")},
      {"length 0", LengthText(0), QStringLiteral("Text Length : 0")},
      {"length 13", LengthText(13), QStringLiteral("Text Length : 13")},
      {"length 89478463", LengthText(89478463), QStringLiteral("Text Length : 89478463")},
      {"password label", PasswordLabelText(), QStringLiteral("Password :")},
      {"message label", MessageLabelText(), QStringLiteral("Text  :")},
      {"strip 0", StripCaption(0), QStringLiteral("Hide")},
      {"strip 1", StripCaption(1), QStringLiteral("UnHide")},
      {"strip 2", StripCaption(2), QStringLiteral("Load Picture")},
      {"strip 3", StripCaption(3), QStringLiteral("Save Picture As")},
      {"strip 4", StripCaption(4), QStringLiteral("About")},
      {"strip 5", StripCaption(5), QStringLiteral("Exit")},
      {"strip 6", StripCaption(6), QStringLiteral("Clear Fields")},
      {"strip -1", StripCaption(-1), QString()},
      {"strip 7", StripCaption(7), QString()},
      {"show password name", ShowPasswordName(), QStringLiteral("Show password")},
      {"hide password name", HidePasswordName(), QStringLiteral("Hide password")},
      {"show password tip", ShowPasswordTip(), QStringLiteral("Show the password")},
      {"hide password tip", HidePasswordTip(), QStringLiteral("Hide the password")},
      {"viewport name", ViewportName(), QStringLiteral("Picture")},
      {"viewport description", ViewportDescription(),
       QStringLiteral("Arrow keys, Page Up, Page Down, Home and End scroll the picture. Ctrl+Plus and Ctrl+Minus "
                      "zoom, Ctrl+0 shows the actual size, Ctrl+9 fits the whole picture into the view.")},
      {"surface name", SurfaceName(), QStringLiteral("Picture surface")},
      {"unsaved question", UnsavedPictureText(),
       QStringLiteral("The picture holds a hidden message that has not been saved. Save it first ?")},
      {"ok", OkButtonText(), QStringLiteral("OK")},
      {"save", SaveButtonText(), QStringLiteral("Save")},
      {"discard", DiscardButtonText(), QStringLiteral("Discard")},
      {"cancel", CancelButtonText(), QStringLiteral("Cancel")},
      {"seal control", SealControlText(), QStringLiteral("&Seal the message")},
      {"seal tip", SealControlTip(),
       QStringLiteral("Hide seals the message: encrypted with a key made from the password, only the same password "
                      "opens it")},
      {"seal name", SealControlName(), QStringLiteral("Seal the message")},
      {"open title", OpenDialogTitle(), QStringLiteral("Select A Picture !")},
      {"open filter", OpenDialogFilter(), QStringLiteral("Pictures (*)")},
      {"save title", SaveDialogTitle(), QStringLiteral("Save the Picture As :")},
      {"save filter", SaveDialogFilter(), QStringLiteral("Pictures (*.bmp)")},
      {"save png filter", SavePngDialogFilter(), QStringLiteral("PNG pictures (*.png)")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.text, c.expected) << c.what;
  }
}

}  // namespace
}  // namespace quarrow::window
