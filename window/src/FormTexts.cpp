#include "window/FormTexts.h"

#include <QStringList>

#include "operations/Notices.h"

namespace quarrow::window {

namespace {

QString TitleText(std::string_view title) {
  return QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size()));
}

}  // namespace

QString CaptionText() {
  return QStringLiteral(" Quarrow !") + QString(61, u' ') + QStringLiteral("Developed by : Tavrel ");
}

QString AboutText() {
  const QStringList lines = {
      QString(),
      QStringLiteral("QUARROW ! can hide a message in any picture."),
      QStringLiteral("Developed By: Tavrel"),
      QStringLiteral("Date: 12 / October / 2007"),
      QStringLiteral("Company Name: Kestovar"),
      QStringLiteral("Company Website: https://www.kestovar.example"),
      QStringLiteral("Personal Web: https://tavrel.example"),
      QStringLiteral("Email ID: tavrel@kestovar.example"),
  };
  return lines.join(QStringLiteral("\r\n"));
}

QString AboutTitle() { return TitleText(operations::kAboutTitle); }

QString FarewellText() {
  return QStringLiteral("Thanks for using \"QUARROW !\"\r\nSend me your feedbacks about this software.");
}

QString ProductTitle() { return TitleText(operations::kOutcomeTitle); }
QString ErrorTitle() { return TitleText(operations::kErrorTitle); }
QString NoPictureText() { return QStringLiteral("No Picture is selected !"); }

QString CapacityText(std::int64_t capacity) {
  return QStringLiteral("This picture can contain upto ") + QString::number(capacity) + QStringLiteral(" characters.");
}

QString LengthLabelText() { return QStringLiteral("Text Length :"); }
QString LengthText(std::int64_t length) { return QStringLiteral("Text Length : ") + QString::number(length); }

QString OpenDialogTitle() { return QStringLiteral("Select A Picture !"); }
QString OpenDialogFilter() { return QStringLiteral("Pictures (*)"); }
QString SaveDialogTitle() { return QStringLiteral("Save the Picture As :"); }
QString SaveDialogFilter() { return QStringLiteral("Pictures (*.bmp)"); }

}  // namespace quarrow::window
