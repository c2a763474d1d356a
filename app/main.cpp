#include <QApplication>

#include "texts/Translations.h"
#include "window/Form1.h"

// quarrow [PICTURE]: the window, with PICTURE loaded when one is named (as
// a file manager does through the desktop entry). QApplication takes its own
// options (-platform, -style, ...) out of the command line first.
int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  // Ties the window to its desktop entry: the desktop shows that entry's
  // name and icon for it.
  QGuiApplication::setDesktopFileName(QStringLiteral("quarrow"));
  // German or French when the locale asks for it, before the first text.
  const quarrow::texts::Translations translations;
  quarrow::window::Form1 form;
  form.show();
  form.LoadPictureArgument(QApplication::arguments());
  return QApplication::exec();
}
