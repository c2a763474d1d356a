#pragma once
// The notices of Hide and UnHide and the boxes' titles as the user reads
// them: the text table of operations/NoticeTable.h, translated for the language
// in use (English when no translation is installed, exactly as the table
// has it).

#include <QString>
#include <string_view>

#include "operations/NoticeValues.h"
#include "operations/WindowServices.h"

namespace quarrow::texts {

// The notice's text with its detail in place; CR LF line breaks.
QString NoticePrompt(operations::Notice notice, const operations::NoticeDetail& detail = {});
QString NoticeTitle(operations::Notice notice);
operations::BoxIcon NoticeIcon(operations::Notice notice);

QString ErrorTitle();    // "Error !"
QString ProductTitle();  // "Quarrow !"
QString AboutTitle();    // "About !"

}  // namespace quarrow::texts
