#include "PasswordBox.h"

#include "WindowAccessibility.h"

namespace quarrow::window {

PasswordBox::PasswordBox(QWidget* parent) : QLineEdit(parent) { InstallWindowAccessibility(); }

}  // namespace quarrow::window
