#include "window/FormTexts.h"

#include <QCoreApplication>
#include <QLocale>
#include <QStringList>
#include <array>
#include <cmath>

#include "texts/TranslatedNotices.h"

namespace quarrow::window {

namespace {

// Looks up a string that was marked with QT_TRANSLATE_NOOP. The translation tools collect
// literals, not variables, so the table below needs those marks, and their context must stay the
// same as the one here.
QString Tr(const char* source) { return QCoreApplication::translate("Form1", source); }

// Index order: Hide, UnHide, Load Picture, Save Picture As, About, Exit,
// Clear Fields.
constexpr std::array<const char*, 7> kStripCaptions = {
    QT_TRANSLATE_NOOP("Form1", "Hide"),  QT_TRANSLATE_NOOP("Form1", "UnHide"),
    QT_TRANSLATE_NOOP("Form1", "Load Picture"), QT_TRANSLATE_NOOP("Form1", "Save Picture As"),
    QT_TRANSLATE_NOOP("Form1", "About"), QT_TRANSLATE_NOOP("Form1", "Exit"),
    QT_TRANSLATE_NOOP("Form1", "Clear Fields"),
};

}  // namespace

QString CaptionText() {
  // The name takes 10 characters with its leading space, so the 61 spaces put the credit at index
  // 71. The gap stays outside the translated string, where a translation cannot change it.
  return QStringLiteral(" Quarrow !") + QString(61, u' ') +
         QCoreApplication::translate("Form1", "Developed by : Tavrel") + QStringLiteral(" ");
}

QString AboutText() {
  // The empty first entry makes the joined text begin with a line break.
  const QStringList lines = {
      QString(),
      QCoreApplication::translate("Form1", "QUARROW ! can hide a message in any picture."),
      QCoreApplication::translate("Form1", "Developed By: Tavrel"),
      QCoreApplication::translate("Form1", "Date: 12 / October / 2007"),
      QCoreApplication::translate("Form1", "Company Name: Kestovar"),
      QCoreApplication::translate("Form1", "Company Website: %1").arg(QStringLiteral("https://www.kestovar.example")),
      QCoreApplication::translate("Form1", "Personal Web: %1").arg(QStringLiteral("https://tavrel.example")),
      QCoreApplication::translate("Form1", "Email ID: %1").arg(QStringLiteral("tavrel@kestovar.example")),
  };
  // Eight entries give seven breaks. Joining them here keeps CR and LF out of the strings that
  // translators see.
  return lines.join(QStringLiteral("\r\n"));
}

QString AboutTitle() { return texts::AboutTitle(); }

QString FarewellText() {
  // Two entries joined by a fixed break, so each sentence is translated alone.
  return QCoreApplication::translate("Form1", "Thanks for using \"QUARROW !\"") + QStringLiteral("\r\n") +
         QCoreApplication::translate("Form1", "Send me your feedbacks about this software.");
}

QString ProductTitle() { return texts::ProductTitle(); }
QString ErrorTitle() { return texts::ErrorTitle(); }
QString NoPictureText() { return QCoreApplication::translate("Form1", "No Picture is selected !"); }

QString CapacityText(std::int64_t capacity) {
  // The number is turned into text before it is filled in, so it appears as plain digits without
  // group separators: 1234567 stays 1234567. The %1 lets a translation put it anywhere in the
  // sentence.
  return QCoreApplication::translate("Form1", "This picture can contain upto %1 characters.")
      .arg(QString::number(capacity));
}

QString LengthLabelText() { return QCoreApplication::translate("Form1", "Text Length :"); }
QString LengthText(std::int64_t length) {
  return QCoreApplication::translate("Form1", "Text Length : %1").arg(QString::number(length));
}

QString PasswordLabelText() { return QCoreApplication::translate("Form1", "Password :"); }
QString MessageLabelText() { return QCoreApplication::translate("Form1", "Text  :"); }
QString PasswordLabelMnemonic() { return QCoreApplication::translate("Form1", "&Password :"); }
QString MessageLabelMnemonic() { return QCoreApplication::translate("Form1", "&Text  :"); }

QString CapacityBytesText(std::int64_t capacity) {
  return QCoreApplication::translate("Form1", "This picture can contain upto %1 bytes.").arg(QString::number(capacity));
}
QString LengthBytesText(std::int64_t length) {
  return QCoreApplication::translate("Form1", "Text Length : %1 bytes").arg(QString::number(length));
}

QString StripCaption(int index) {
  // Tested before the cast, as a negative int would become a huge std::size_t. Index 6 gives
  // "Clear Fields"; 7 and -1 give a null string.
  if (index < 0 || index >= static_cast<int>(kStripCaptions.size())) return {};
  return Tr(kStripCaptions[static_cast<std::size_t>(index)]);
}

QString ShowPasswordName() { return QCoreApplication::translate("Form1", "Show password"); }
QString HidePasswordName() { return QCoreApplication::translate("Form1", "Hide password"); }
QString ShowPasswordTip() { return QCoreApplication::translate("Form1", "Show the password"); }
QString HidePasswordTip() { return QCoreApplication::translate("Form1", "Hide the password"); }

QString ViewportName() { return QCoreApplication::translate("Form1", "Picture"); }
QString ViewportDescription() {
  return QCoreApplication::translate("Form1",
                                     "Arrow keys, Page Up, Page Down, Home and End scroll the picture. "
                                     "Ctrl+Plus and Ctrl+Minus zoom, Ctrl+0 shows the actual size, "
                                     "Ctrl+9 fits the whole picture into the view.");
}

QString MessageBoxDescription() {
  return QCoreApplication::translate("Form1",
                                     "Ctrl+Shift+O or the context menu (Menu key) hides a file in place of the "
                                     "text; a file dropped here is hidden too.");
}
QString SurfaceName() { return QCoreApplication::translate("Form1", "Picture surface"); }

QString PictureSummaryText(const QString& file_name, int width, int height) {
  if (file_name.isEmpty()) {
    return QCoreApplication::translate("Form1", "Picture, %1 x %2 pixels")
        .arg(QString::number(width), QString::number(height));
  }
  // One arg() for all three: a name may hold "%2" itself.
  return QCoreApplication::translate("Form1", "Picture %1, %2 x %3 pixels")
      .arg(file_name, QString::number(width), QString::number(height));
}

QString ZoomPercentText(double zoom) {
  const double percent = zoom * 100;
  // Whole percentages, with decimals only where rounding would hide that
  // the zoom is not 1 or not 0.
  int decimals = 0;
  if (std::abs(percent - 100) < 0.5 || percent < 10) decimals = percent < 1 ? 2 : 1;
  const QString number = QLocale().toString(percent, 'f', decimals);
  return QCoreApplication::translate("Form1", "%1 %").arg(number);
}

QString ZoomedSummaryText(const QString& summary, const QString& zoom_percent) {
  return QCoreApplication::translate("Form1", "%1, zoom %2").arg(summary, zoom_percent);
}

QString ProgressBarName() { return QCoreApplication::translate("Form1", "Progress"); }
QString ProgressAnnouncement(int percent) {
  return QCoreApplication::translate("Form1", "Progress: %1 %").arg(percent);
}
QString RunEndAnnouncement() { return QCoreApplication::translate("Form1", "Finished."); }

QString UnsavedPictureText() {
  return QCoreApplication::translate("Form1",
                                     "The picture holds a hidden message that has not been saved. Save it first ?");
}
QString OkButtonText() { return QCoreApplication::translate("Form1", "OK"); }
QString SaveButtonText() { return QCoreApplication::translate("Form1", "Save"); }
QString DiscardButtonText() { return QCoreApplication::translate("Form1", "Discard"); }
QString CancelButtonText() { return QCoreApplication::translate("Form1", "Cancel"); }

// The ampersand makes S the mnemonic in a Qt control's label. SealControlName has the same words
// without it, as an entry of its own to translate.
QString SealControlText() { return QCoreApplication::translate("Form1", "&Seal the message"); }
QString SealControlTip() {
  return QCoreApplication::translate(
      "Form1", "Hide seals the message: encrypted with a key made from the password, only the same password opens it");
}
QString SealControlName() { return QCoreApplication::translate("Form1", "Seal the message"); }

QString OpenDialogTitle() { return QCoreApplication::translate("Form1", "Select A Picture !"); }
// The kind is translated, the pattern never is.
QString OpenDialogFilter() { return QCoreApplication::translate("Form1", "Pictures") + QStringLiteral(" (*)"); }
QString SaveDialogTitle() { return QCoreApplication::translate("Form1", "Save the Picture As :"); }
// Shares the word "Pictures" with the open filter, so one translation serves both; just the
// pattern differs.
QString SaveDialogFilter() { return QCoreApplication::translate("Form1", "Pictures") + QStringLiteral(" (*.bmp)"); }
QString SavePngDialogFilter() {
  return QCoreApplication::translate("Form1", "PNG pictures") + QStringLiteral(" (*.png)");
}

}  // namespace quarrow::window
