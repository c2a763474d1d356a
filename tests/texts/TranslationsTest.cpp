// The translations: every text the sources mark has a finished German and
// French translation (checked with Qt's own lupdate against the sources as
// they are), and the locale chooses them.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include "operations/NoticeTable.h"
#include "texts/TranslatedNotices.h"
#include "texts/Translations.h"

namespace quarrow::texts {
namespace {

QStringList Split(const char* joined) { return QString::fromUtf8(joined).split(u'|', Qt::SkipEmptyParts); }

// The sources of the messages in a .ts file that have no finished
// translation.
QStringList Unfinished(const QString& ts) {
  QFile file(ts);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << ts.toStdString();
  QXmlStreamReader xml(&file);
  QStringList unfinished;
  QString context;
  QString source;
  while (!xml.atEnd()) {
    if (xml.readNext() != QXmlStreamReader::StartElement) continue;
    if (xml.name() == QLatin1String("name")) {
      context = xml.readElementText();
    } else if (xml.name() == QLatin1String("source")) {
      source = xml.readElementText(QXmlStreamReader::IncludeChildElements);
    } else if (xml.name() == QLatin1String("translation")) {
      const QString type = xml.attributes().value(QLatin1String("type")).toString();
      const QString text = xml.readElementText(QXmlStreamReader::IncludeChildElements);
      if (type == QLatin1String("unfinished") || text.isEmpty()) unfinished << context + QStringLiteral(": ") + source;
    }
  }
  EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
  return unfinished;
}

TEST(Translations, EveryTextOfTheSourcesIsTranslated) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QStringList ts_files = Split(QUARROW_TS_FILES);
  ASSERT_EQ(ts_files.size(), 2);
  for (const QString& ts : ts_files) {
    SCOPED_TRACE(ts.toStdString());
    // lupdate merges the sources' texts into a copy: a text the file lacks
    // comes in unfinished.
    const QString copy = QDir(dir.path()).filePath(QFileInfo(ts).fileName());
    ASSERT_TRUE(QFile::copy(ts, copy));
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
    QProcess lupdate;
    lupdate.setProcessChannelMode(QProcess::MergedChannels);
    lupdate.start(QStringLiteral(QUARROW_LUPDATE),
                  Split(QUARROW_LUPDATE_OPTIONS) + QStringList{QStringLiteral("@" QUARROW_TRANSLATED_SOURCES),
                                                               QStringLiteral("-ts"), copy});
    ASSERT_TRUE(lupdate.waitForFinished(120000));
    ASSERT_EQ(lupdate.exitCode(), 0) << lupdate.readAll().toStdString();
    const QStringList missing = Unfinished(copy);
    EXPECT_TRUE(missing.isEmpty()) << "not translated:\n" << missing.join(u'\n').toStdString();
    EXPECT_TRUE(Unfinished(ts).isEmpty());
  }
}

struct LanguageCase {
  const char* locale;
  const char* too_long;
  const char* no_message;
  const char* error_title;
};

TEST(Translations, TheLocaleChoosesTheTexts) {
  const LanguageCase cases[] = {
      {"de_DE", "Leider ist die Nachricht 42 Zeichen länger, als das Bild aufnehmen kann !",
       "Leider wurde im Bild keine versteckte Nachricht gefunden..\r\nOder Sie haben ein falsches Passwort eingegeben !",
       "Fehler !"},
      {"fr_FR", "Désolé ! Le message a 42 caractères de plus que ce que l'image peut contenir !",
       "Désolé ! Aucun message caché n'a été trouvé dans l'image..\r\nOu peut-être avez-vous saisi un mauvais mot de "
       "passe !",
       "Erreur !"},
      {"de_AT", "Leider ist die Nachricht 42 Zeichen länger, als das Bild aufnehmen kann !", nullptr, nullptr},
  };
  for (const LanguageCase& c : cases) {
    SCOPED_TRACE(c.locale);
    const Translations translations{QLocale(QString::fromLatin1(c.locale))};
    ASSERT_TRUE(translations.Installed());
    EXPECT_EQ(NoticePrompt(operations::Notice::MessageTooLong, operations::NoticeDetail::WithExcess(42)),
              QString::fromUtf8(c.too_long));
    if (c.no_message != nullptr) {
      EXPECT_EQ(NoticePrompt(operations::Notice::NoHiddenMessage), QString::fromUtf8(c.no_message));
      EXPECT_EQ(ErrorTitle(), QString::fromUtf8(c.error_title));
    }
    // The list of refused characters goes in as it is.
    EXPECT_TRUE(NoticePrompt(operations::Notice::Unrepresentable,
                             operations::NoticeDetail::WithCharacters({U'\u03A9', U'\u0416'}))
                    .endsWith(QStringLiteral(": \u03A9 \u0416")));
  }
}

// Qt's own dialogs speak the chosen language too: Qt's translations beside
// the program's, with the program's filling what Qt leaves in English.
TEST(Translations, QtsOwnDialogTextsFollowTheLanguage) {
  struct QtText {
    const char* context;
    const char* source;
    const char* de;
    const char* fr;
  };
  const QtText texts[] = {
      {"QAbstractFileIconProvider", "Folder", "Verzeichnis", "Dossier"},
      {"QFileDialog", "Look in:", nullptr, nullptr},
      {"QPlatformTheme", "Cancel", nullptr, nullptr},
  };
  for (const char* locale : {"de_DE", "fr_FR"}) {
    SCOPED_TRACE(locale);
    const Translations translations{QLocale(QString::fromLatin1(locale))};
    ASSERT_TRUE(translations.Installed());
    for (const QtText& t : texts) {
      SCOPED_TRACE(t.source);
      const QString shown = QCoreApplication::translate(t.context, t.source);
      EXPECT_NE(shown, QString::fromLatin1(t.source));
      const char* expected = QString::fromLatin1(locale).startsWith(QLatin1String("de")) ? t.de : t.fr;
      if (expected != nullptr) {
        EXPECT_EQ(shown, QString::fromUtf8(expected));
      }
    }
  }
  // English keeps Qt's English.
  const Translations english{QLocale(QStringLiteral("en_US"))};
  EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("Look in:"));
}

TEST(Translations, EnglishStaysExactlyAsTheTextTable) {
  for (const char* locale : {"en_US", "en_GB", "C", "ja_JP"}) {
    SCOPED_TRACE(locale);
    const Translations translations{QLocale(QString::fromLatin1(locale))};
    EXPECT_FALSE(translations.Installed());
    for (const operations::Notice notice :
         {operations::Notice::FieldsBlank, operations::Notice::MessageTooLong, operations::Notice::NoHiddenMessage,
          operations::Notice::Unrepresentable, operations::Notice::UnexpectedFailure}) {
      const operations::NoticeDetail detail{7, {U'\u03A9'}};
      const operations::NoticeBox box = operations::NoticeText(notice, detail);
      EXPECT_EQ(NoticePrompt(notice, detail).toStdString(), box.prompt);
      EXPECT_EQ(NoticeTitle(notice).toStdString(), box.title);
      EXPECT_EQ(NoticeIcon(notice), box.icon);
    }
    EXPECT_EQ(AboutTitle().toStdString(), operations::kAboutTitle);
  }
}

}  // namespace
}  // namespace quarrow::texts
