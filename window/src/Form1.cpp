#include "window/Form1.h"

namespace quarrow::window {

Form1::Form1(QWidget* parent) : QWidget(parent) { setWindowTitle(" Quarrow ! "); }

}  // namespace quarrow::window
