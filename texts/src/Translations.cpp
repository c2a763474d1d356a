#include "texts/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace quarrow::texts {

namespace {

// Where the build puts the compiled translations among the resources.
constexpr const char* kProgramFolder = ":/quarrow/i18n";

// Texts of Qt's file dialog that Qt's own translations (6.4) leave out for
// some languages: the French one names every folder "Folder". Ours carry
// them; Qt's are asked first, so these count only where Qt has none.
[[maybe_unused]] constexpr const char* kQtGaps[] = {
    QT_TRANSLATE_NOOP("QAbstractFileIconProvider", "Folder"),
    QT_TRANSLATE_NOOP("QAbstractFileIconProvider", "Drive"),
    QT_TRANSLATE_NOOP("QAbstractFileIconProvider", "File"),
    QT_TRANSLATE_NOOP("QAbstractFileIconProvider", "Shortcut"),
    QT_TRANSLATE_NOOP("QAbstractFileIconProvider", "Unknown"),
};

std::unique_ptr<QTranslator> Install(const QLocale& locale, const QString& name, const QString& folder) {
  auto translator = std::make_unique<QTranslator>();
  if (!translator->load(locale, name, QStringLiteral("_"), folder) || !QCoreApplication::installTranslator(translator.get())) {
    return nullptr;
  }
  return translator;
}

}  // namespace

Translations::Translations(const QLocale& locale) {
  program_ = Install(locale, QStringLiteral("quarrow"), QString::fromLatin1(kProgramFolder));
  // Qt's own only beside the program's: an English program keeps English
  // buttons and dialogs, whatever Qt has.
  if (program_) qt_ = Install(locale, QStringLiteral("qtbase"), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
}

Translations::~Translations() {
  if (qt_) QCoreApplication::removeTranslator(qt_.get());
  if (program_) QCoreApplication::removeTranslator(program_.get());
}

}  // namespace quarrow::texts
