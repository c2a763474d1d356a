#include "texts/TranslatedNotices.h"

#include <QCoreApplication>
#include <string>

#include "operations/NoticeTable.h"

namespace quarrow::texts {

namespace {

QString Translated(std::string_view source) {
  return QCoreApplication::translate("Notices", std::string(source).c_str());
}

}  // namespace

QString NoticePrompt(operations::Notice notice, const operations::NoticeDetail& detail) {
  QString prompt = Translated(operations::NoticeSource(notice, detail).prompt);
  if (prompt.contains(QLatin1String("%1"))) {
    prompt = prompt.arg(QString::fromStdString(operations::NoticeDetailText(notice, detail)));
  }
  return prompt;
}

QString NoticeTitle(operations::Notice notice) { return Translated(operations::NoticeSource(notice).title); }

operations::BoxIcon NoticeIcon(operations::Notice notice) { return operations::NoticeSource(notice).icon; }

QString ErrorTitle() { return Translated(operations::kErrorTitle); }
QString ProductTitle() { return Translated(operations::kProductTitle); }
QString AboutTitle() { return Translated(operations::kAboutTitle); }

}  // namespace quarrow::texts
