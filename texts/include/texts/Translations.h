#pragma once
// The program's translations: German and French beside the English source
// texts, built into the program from the .ts files of texts/translations.

#include <QLocale>
#include <QString>
#include <memory>

class QTranslator;

namespace quarrow::texts {

// Installs, for as long as it lives, the program's translation for the
// locale's languages (the system's: LANG, LC_MESSAGES, LC_ALL, LANGUAGE)
// and Qt's own for the standard texts of its dialogs, where Qt ships one.
// Without a translation for the locale nothing is installed and every text
// stays English. Needs the application object; install before the first
// text is made.
class Translations {
 public:
  explicit Translations(const QLocale& locale = QLocale());
  ~Translations();
  Translations(const Translations&) = delete;
  Translations& operator=(const Translations&) = delete;

  // Whether the program's own translation was found and installed.
  bool Installed() const { return program_ != nullptr; }

 private:
  std::unique_ptr<QTranslator> program_;
  std::unique_ptr<QTranslator> qt_;
};

}  // namespace quarrow::texts
