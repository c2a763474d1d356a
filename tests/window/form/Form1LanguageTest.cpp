// The window in German and French: its texts come from the translation
// chosen by the locale, and every translated text fits where the English
// one stood (or in the free space the design leaves beside it).

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QSet>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>

#include "FormTestSupport.h"
#include "operations/NoticeTable.h"
#include "texts/Translations.h"
#include "window/FormTexts.h"
#include "window/Viewport.h"

namespace quarrow::testing {
namespace {

struct LanguageCase {
  const char* locale;
  std::array<const char*, 7> captions;
  const char* password_label;
  const char* caption_start;
  const char* viewport_name;
};

void PrintTo(const LanguageCase& c, std::ostream* os) { *os << c.locale; }

class Form1Language : public ::testing::TestWithParam<LanguageCase> {};

// Whether the label shows all of its text.
// A label with a buddy shows its text without the mark of its Alt key.
bool ShowsWhole(const QLabel* label) {
  const QFontMetrics metrics(label->font());
  QString shown = label->text();
  if (label->buddy() != nullptr) shown.replace(QRegularExpression(QStringLiteral("&(.)")), QStringLiteral("\\1"));
  if (!label->wordWrap()) return metrics.horizontalAdvance(shown) <= label->width();
  const QRect needed = metrics.boundingRect(QRect(0, 0, label->width(), 1000), Qt::TextWordWrap, shown);
  return needed.width() <= label->width() && needed.height() <= label->height();
}

TEST_P(Form1Language, ShowsTheTranslationAndEveryTextFits) {
  const LanguageCase& c = GetParam();
  const texts::Translations translations{QLocale(QString::fromLatin1(c.locale))};
  ASSERT_TRUE(translations.Installed());
  auto record = std::make_shared<ScriptedDialogs::Record>();
  FormUnderTest t(record);
  EXPECT_TRUE(t.form().windowTitle().startsWith(QString::fromUtf8(c.caption_start)));
  for (int i = 0; i < 7; ++i) {
    auto* button = t.Find<QLabel>(qPrintable(QStringLiteral("CommandButton%1").arg(i)));
    SCOPED_TRACE(c.captions[static_cast<std::size_t>(i)]);
    EXPECT_EQ(button->text(), QString::fromUtf8(c.captions[static_cast<std::size_t>(i)]));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(button)->text(QAccessible::Name), button->text());
    EXPECT_TRUE(ShowsWhole(button));
  }
  auto* password_label = t.Find<QLabel>("Label1");
  // The Alt keys of the two labels and the seal control: three, none shared.
  QSet<QChar> alt_keys;
  for (const char* name : {"Label1", "Label2", "chkSeal"}) {
    auto* w = t.Find<QWidget>(name);
    const QString text = qobject_cast<QLabel*>(w) != nullptr ? qobject_cast<QLabel*>(w)->text()
                                                             : qobject_cast<QAbstractButton*>(w)->text();
    const qsizetype at = text.indexOf(QLatin1Char('&'));
    ASSERT_GE(at, 0) << name;
    ASSERT_LT(at + 1, text.size()) << name;
    alt_keys.insert(text.at(at + 1).toLower());
  }
  EXPECT_EQ(alt_keys.size(), 3);
  // Shown and named without the mark of its Alt key.
  const QString shown = QString(password_label->text()).remove(QLatin1Char('&'));
  EXPECT_EQ(shown, QString::fromUtf8(c.password_label));
  EXPECT_EQ(QAccessible::queryAccessibleInterface(t.Find<QWidget>("txtPassword"))->text(QAccessible::Name), shown);
  EXPECT_EQ(QAccessible::queryAccessibleInterface(&t.form().Viewport())->text(QAccessible::Name),
            QString::fromUtf8(c.viewport_name));

  // The labels left of the boxes, the capacity at its largest, and the
  // length at its longest within the free space below its place.
  auto* capacity = t.Find<QLabel>("lblTotalChar");
  capacity->setText(window::CapacityText(89478463));
  for (const char* name : {"Label1", "Label2", "lblTotalChar"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(ShowsWhole(t.Find<QLabel>(name)));
  }
  for (const char* name : {"Label1", "Label2", "lblTextLength"}) {
    EXPECT_LT(t.Find<QLabel>(name)->geometry().right(), 160) << name;
  }
  const QFontMetrics length_font(t.Find<QLabel>("lblTextLength")->font());
  EXPECT_LE(length_font.boundingRect(QRect(24, 432, 134, 1000), Qt::TextWordWrap, window::LengthText(89478463))
                .bottom(),
            463);

  // A box in the language too.
  t.form().RunCommand(operations::Command::About);
  ASSERT_EQ(record->boxes.size(), 1u);
  EXPECT_NE(record->boxes[0].title.toStdString(), operations::kAboutTitle);
}

const LanguageCase kLanguages[] = {
    {"de_DE",
     {"Verstecken", "Aufdecken", "Bild laden", "Speichern unter", "Über", "Beenden", "Felder leeren"},
     "Passwort :",
     " Quarrow !",
     "Bild"},
    {"fr_FR",
     {"Cacher", "Révéler", "Charger l'image", "Enregistrer sous", "À propos", "Quitter", "Tout effacer"},
     "Mot de passe :",
     " Quarrow !",
     "Image"},
};

INSTANTIATE_TEST_SUITE_P(Languages, Form1Language, ::testing::ValuesIn(kLanguages),
                         [](const auto& info) { return std::string(info.param.locale); });

}  // namespace
}  // namespace quarrow::testing
