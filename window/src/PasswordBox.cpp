#include "PasswordBox.h"

#include <QStyle>

#include "WindowAccessibility.h"

namespace quarrow::window {

PasswordBox::PasswordBox(QWidget* parent) : QLineEdit(parent) { InstallWindowAccessibility(); }

QChar PasswordBox::MaskCharacter() const {
  return QChar(static_cast<char16_t>(style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, this)));
}

}  // namespace quarrow::window
