#include "pictures/CauseLine.h"

#include <QCoreApplication>

namespace quarrow::pictures {

namespace {

QString Template() { return QCoreApplication::translate("PictureFiles", "Reason : %1."); }

}  // namespace

QString CauseLine(const QString& cause) { return Template().arg(cause); }

std::string CauseLine(std::string_view cause) {
  std::string line = Template().toStdString();
  if (const std::size_t at = line.find("%1"); at != std::string::npos) line.replace(at, 2, cause);
  return line;
}

}  // namespace quarrow::pictures
