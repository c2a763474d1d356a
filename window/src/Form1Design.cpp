// Form1's controls as the design places them: the window, the banner, the
// picture viewport, the boxes and labels with their fonts and colours, the
// command strip and the zoom keys; and the length label, which keeps its
// place while its text fits.
#include "window/Form1.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QScreen>
#include <QScrollBar>
#include <limits>

#include <QProxyStyle>
#include <QToolButton>

#include "Announcer.h"
#include "FocusMark.h"
#include "PasswordBox.h"
#include "window/Artwork.h"
#include "window/CommandStrip.h"
#include "window/DesignColours.h"
#include "window/FormTexts.h"
#include "window/MessageEditor.h"
#include "window/Viewport.h"

namespace quarrow::window {

namespace {

using operations::Command;

constexpr QSize kClientSize(670, 634);

// Fonts in pixels, so the design's places hold whatever the screen's dots
// per inch: 9.75 pt is 13 px and 12 pt is 16 px at 96 dpi. "MS Sans Serif"
// is not found on most desktops; a metric-compatible sans takes its place.
QFont DesignFont(const QString& family, int pixels, bool bold) {
  QFont font;
  font.setFamilies({family, QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
  font.setPixelSize(pixels);
  font.setBold(bold);
  return font;
}
QFont Arial(int pixels, bool bold = false) { return DesignFont(QStringLiteral("Arial"), pixels, bold); }
QFont StripFont(bool bold) { return DesignFont(QStringLiteral("MS Sans Serif"), 13, bold); }

void SetColour(QWidget* widget, QPalette::ColorRole role, const QColor& colour) {
  QPalette palette = widget->palette();
  palette.setColor(role, colour);
  widget->setPalette(palette);
}

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, QRect place, const QFont& font,
                  const QColor& colour, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setGeometry(place);
  label->setFont(font);
  label->setAlignment(alignment);
  SetColour(label, QPalette::WindowText, colour);
  return label;
}

struct StripEntry {
  QRect label;
  QRect shape;
  bool dark_text;  // 0x400000; the others keep the platform's label colour
  bool bold;
  const char* keys;  // the shortcut, in QKeySequence's portable form
};

// Index order: Hide, UnHide, Load Picture, Save Picture As, About, Exit,
// Clear Fields. The shortcuts are the desktop's usual ones where there is
// one; the others are taken by no text box: on X11 desktops a line edit
// takes Ctrl+U (delete the line) and Ctrl+E (end of line) for itself.
const StripEntry kStrip[7] = {
    {{80, 544, 121, 17}, {80, 536, 121, 33}, true, true, "Ctrl+H"},
    {{216, 544, 121, 17}, {216, 536, 121, 33}, false, true, "Ctrl+Shift+H"},
    {{352, 544, 121, 17}, {352, 536, 121, 33}, false, false, "Ctrl+O"},
    {{488, 544, 121, 17}, {488, 536, 121, 33}, false, false, "Ctrl+S"},
    {{216, 592, 121, 17}, {216, 584, 121, 33}, true, false, "F1"},
    {{352, 592, 121, 17}, {352, 584, 121, 33}, true, false, "Ctrl+Q"},
    {{24, 469, 105, 17}, {24, 464, 105, 25}, true, false, "Ctrl+L"},
};

// The free space left of the two boxes: a label there may widen up to
// here, 2 pixels short of the boxes' left edge at 160.
constexpr int kFreeSpaceRight = 158;
// Below lblTextLength the free space runs down to the Clear Fields
// rectangle's top at 464: room for a second line.
constexpr int kLengthLabelMaxHeight = 464 - 432;

// What a label shows: its text without the "&" that marks its Alt key.
QString ShownText(const QString& text) {
  QString shown;
  shown.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == u'&' && i + 1 < text.size()) ++i;
    shown.append(text[i]);
  }
  return shown;
}

// Labels whose Alt key works but is not underlined: the design shows them
// without a mark.
class NoMnemonicMarks final : public QProxyStyle {
 public:
  using QProxyStyle::QProxyStyle;
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returned) const override {
    if (hint == QStyle::SH_UnderlineShortcut) return 0;
    return QProxyStyle::styleHint(hint, option, widget, returned);
  }
};

// Keeps label at its design place while its text fits there. A longer text
// widens it rightwards into the free space, up to kFreeSpaceRight; a text
// too long even for that breaks onto further lines, up to max_height.
void FitLabel(QLabel* label, QRect design, int max_height) {
  const int needed = label->fontMetrics().horizontalAdvance(ShownText(label->text())) + 1;
  const int widest = kFreeSpaceRight - design.left();
  if (needed <= design.width()) {
    label->setWordWrap(false);
    label->setGeometry(design);
  } else if (needed <= widest) {
    label->setWordWrap(false);
    label->setGeometry(QRect(design.topLeft(), QSize(needed, design.height())));
  } else {
    label->setWordWrap(true);
    const int height = std::clamp(label->heightForWidth(widest), design.height(), std::max(max_height, design.height()));
    label->setGeometry(QRect(design.topLeft(), QSize(widest, height)));
  }
}

constexpr QRect kPasswordLabelPlace(24, 370, 97, 17);
constexpr QRect kMessageLabelPlace(24, 400, 121, 17);
constexpr QRect kLengthLabelPlace(24, 432, 121, 17);

// The banner, drawn for the ratio of the screen the window is on, again
// whenever that changes (the window moved to another screen).
class Banner final : public QWidget {
 public:
  explicit Banner(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

 protected:
  void paintEvent(QPaintEvent*) override {
    const qreal ratio = devicePixelRatioF();
    if (pixmap_.isNull() || pixmap_.devicePixelRatio() != ratio) pixmap_ = BannerPixmap(ratio);
    QPainter painter(this);
    painter.drawPixmap(0, 0, pixmap_);
  }

 private:
  QPixmap pixmap_;
};

}  // namespace

void Form1::BuildDesign() {
  // The window itself, centred on the screen.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  setWindowTitle(CaptionText());
  setWindowIcon(WindowIcon());
  setFixedSize(kClientSize);
  SetColour(this, QPalette::Window, BackgroundColour());
  setAutoFillBackground(true);
  setAcceptDrops(true);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    move(area.center() - QPoint(kClientSize.width() / 2, kClientSize.height() / 2));
  }

  // First, so every other control lies above it.
  announcer_ = new Announcer(this);

  banner_ = new Banner(this);
  banner_->setObjectName(QStringLiteral("Image1"));
  // The window's title says what the banner shows.
  SetDecorative(banner_);
  // Wider than the client area: the window cuts it at its right edge.
  banner_->setGeometry(0, 8, 684, 63);

  viewport_ = new window::Viewport(this);
  viewport_->move(24, 88);
  // A zoom while the picture has the focus is spoken; a load's return to
  // actual size is not (the capacity is spoken then).
  connect(viewport_, &window::Viewport::ZoomChanged, this, [this] {
    const QWidget* focus = focusWidget();
    if (focus != nullptr && (focus == viewport_ || viewport_->isAncestorOf(focus))) {
      announcer_->Announce(viewport_->ZoomSummary());
    }
  });

  progress_bar_ = new QProgressBar(this);
  progress_bar_->setObjectName(QStringLiteral("ProgressBar"));
  progress_bar_->setGeometry(24, 328, 620, 17);
  progress_bar_->setRange(0, 100);
  progress_bar_->setValue(0);
  progress_bar_->setTextVisible(false);
  progress_bar_->setAccessibleName(ProgressBarName());

  capacity_label_ = MakeLabel(this, "lblTotalChar", NoPictureText(), {120, 346, 441, 17}, Arial(13), LabelTextColour(),
                              Qt::AlignHCenter | Qt::AlignTop);
  password_label_ =
      MakeLabel(this, "Label1", PasswordLabelMnemonic(), kPasswordLabelPlace, Arial(16, true), LabelTextColour());

  password_box_ = new PasswordBox(this);
  password_box_->setObjectName(QStringLiteral("txtPassword"));
  password_box_->setGeometry(160, 368, 489, 25);
  password_box_->setFont(Arial(16));
  SetColour(password_box_, QPalette::Base, StripColour());
  SetColour(password_box_, QPalette::Text, DarkTextColour());
  password_box_->setEchoMode(QLineEdit::Password);
  password_box_->setMaxLength(std::numeric_limits<int>::max());
  password_toggle_ = password_box_->addAction(ShowPasswordIcon(), QLineEdit::TrailingPosition);
  password_toggle_->setObjectName(QStringLiteral("PasswordToggle"));
  password_toggle_->setCheckable(true);
  // The text names the toggle's button for assistive technology; the
  // button shows only the icon.
  password_toggle_->setText(ShowPasswordName());
  password_toggle_->setToolTip(ShowPasswordTip());
  connect(password_toggle_, &QAction::toggled, this, [this](bool shown) {
    password_box_->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
    password_toggle_->setIcon(shown ? HidePasswordIcon() : ShowPasswordIcon());
    password_toggle_->setText(shown ? HidePasswordName() : ShowPasswordName());
    password_toggle_->setToolTip(shown ? HidePasswordTip() : ShowPasswordTip());
  });
  // The eye: a tab stop after the box (Space toggles it), with a mark
  // while it has the focus.
  for (auto* button : password_box_->findChildren<QToolButton*>()) {
    if (button->defaultAction() == password_toggle_) password_eye_ = button;
  }
  if (password_eye_ != nullptr) {
    password_eye_->setObjectName(QStringLiteral("PasswordEye"));
    password_eye_->setFocusPolicy(Qt::TabFocus);
    new FocusMark(password_eye_, password_box_, 0);
  }
  // The labels name their boxes for assistive technology, and their Alt
  // keys go to them; the keys are not underlined, as in the design.
  auto* no_marks = new NoMnemonicMarks();
  no_marks->setParent(this);
  password_label_->setStyle(no_marks);
  password_label_->setBuddy(password_box_);

  message_label_ =
      MakeLabel(this, "Label2", MessageLabelMnemonic(), kMessageLabelPlace, Arial(16, true), LabelTextColour());
  message_label_->setStyle(no_marks);

  // Lines unwrapped; Tab moves on through the window, as in the other boxes.
  message_box_ = new MessageEditor(this);
  message_box_->setObjectName(QStringLiteral("txtMessage"));
  message_box_->setGeometry(160, 400, 489, 121);
  message_box_->setFont(Arial(13));
  SetColour(message_box_, QPalette::Base, StripColour());
  SetColour(message_box_, QPalette::Text, DarkTextColour());
  message_box_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  message_box_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  connect(message_box_, &MessageEditor::textChanged, this, &Form1::UpdateLengthLabel);
  message_label_->setBuddy(message_box_);

  length_label_ = MakeLabel(this, "lblTextLength", LengthLabelText(), kLengthLabelPlace, Arial(13), DarkTextColour());

  // Translated labels may be longer than the design's English ones.
  FitLabel(password_label_, kPasswordLabelPlace, kPasswordLabelPlace.height());
  FitLabel(message_label_, kMessageLabelPlace, kMessageLabelPlace.height());
  FitLabel(length_label_, kLengthLabelPlace, kLengthLabelMaxHeight);

  // In the free space left of About, under the column of labels; off at
  // start, kept from one Hide to the next.
  seal_box_ = new QCheckBox(SealControlText(), this);
  seal_box_->setObjectName(QStringLiteral("chkSeal"));
  seal_box_->setGeometry(24, 588, 185, 25);
  seal_box_->setFont(Arial(13));
  SetColour(seal_box_, QPalette::WindowText, LabelTextColour());
  const QKeySequence seal_key = QKeySequence::mnemonic(SealControlText());
  seal_box_->setToolTip(seal_key.isEmpty() ? SealControlTip()
                                           : QStringLiteral("%1 (%2)").arg(SealControlTip(),
                                                                           seal_key.toString(QKeySequence::NativeText)));
  seal_box_->setAccessibleName(SealControlName());
  seal_box_->setAccessibleDescription(SealControlTip());
  // The style draws no focus mark on the box here, whether it is reached by
  // Tab or by its Alt key: a mark of the window's own, as on the eye.
  new FocusMark(seal_box_, seal_box_, 0);
  connect(seal_box_, &QCheckBox::toggled, this, [this] {
    UpdateCapacityLabel();
    if (length_shown_) UpdateLengthLabel();
    if (viewport_->HasPicture()) announcer_->Announce(capacity_label_->text());
  });
  // A key that moves the focus (Alt+S, Alt+P, Alt+T) shows the focus mark,
  // as Tab does; the password box's filter also sends dragged files to the
  // window and keeps dragged text in the box.
  for (QWidget* w : {static_cast<QWidget*>(seal_box_), static_cast<QWidget*>(password_box_),
                     static_cast<QWidget*>(message_box_)}) {
    w->installEventFilter(this);
  }

  // Dragged files go to the window, dragged text to the box.
  message_box_->viewport()->installEventFilter(this);
}

void Form1::BuildStrip() {
  for (int i = 0; i < 7; ++i) {
    const StripEntry& entry = kStrip[i];
    auto* shape = new StripShape(this);
    shape->setObjectName(QStringLiteral("Shape%1").arg(i));
    SetDecorative(shape);
    shape->setGeometry(entry.shape);
    strip_shapes_[static_cast<std::size_t>(i)] = shape;
  }
  // Created after every rectangle, so each caption lies above them.
  for (int i = 0; i < 7; ++i) {
    const StripEntry& entry = kStrip[i];
    const QString caption = StripCaption(i);
    const QKeySequence keys(QString::fromLatin1(entry.keys), QKeySequence::PortableText);
    const QString tip = QStringLiteral("%1 (%2)").arg(caption, keys.toString(QKeySequence::NativeText));

    // The one way into a command: the caption's click triggers it too.
    auto* action = new QAction(caption, this);
    action->setObjectName(QStringLiteral("Command%1").arg(i));
    action->setShortcut(keys);
    action->setShortcutContext(Qt::WindowShortcut);
    // A held key runs its command once, not a dialog after every repeat.
    action->setAutoRepeat(false);
    action->setToolTip(tip);
    connect(action, &QAction::triggered, this, [this, i] { RunCommand(static_cast<Command>(i)); });
    addAction(action);

    auto* button = new StripLabel(i, caption, this);
    button->setObjectName(QStringLiteral("CommandButton%1").arg(i));
    button->setGeometry(entry.label);
    button->setFont(StripFont(entry.bold));
    button->setToolTip(tip);
    if (entry.dark_text) SetColour(button, QPalette::WindowText, DarkTextColour());
    connect(button, &StripLabel::Pressed, this,
            [this](int index) { strip_shapes_[static_cast<std::size_t>(index)]->SetFillColour(StripPressedColour()); });
    connect(button, &StripLabel::Released, this,
            [this](int index) { strip_shapes_[static_cast<std::size_t>(index)]->SetFillColour(StripRestColour()); });
    connect(button, &StripLabel::Clicked, action, &QAction::trigger);
    // The press action runs after the caller has been answered. Pressed
    // during a run it is refused as a click then is, even when the run has
    // ended by the time it comes round; Exit always goes ahead.
    connect(button, &StripLabel::PressRequested, this, [this, action](int index) {
      const bool refused = operations_->RunUnderWay() && static_cast<Command>(index) != Command::Exit;
      if (refused) return;
      QMetaObject::invokeMethod(action, &QAction::trigger, Qt::QueuedConnection);
    });
    strip_buttons_[static_cast<std::size_t>(i)] = button;
  }

  // The keyboard order: the design's stops (message, viewport and its
  // parts, password), the seal control, then the seven commands in index
  // order.
  QWidget::setTabOrder(message_box_, viewport_);
  QWidget::setTabOrder(viewport_, viewport_->SurfaceView());
  QWidget::setTabOrder(viewport_->SurfaceView(), viewport_->HorizontalBar());
  QWidget::setTabOrder(viewport_->HorizontalBar(), viewport_->VerticalBar());
  QWidget::setTabOrder(viewport_->VerticalBar(), viewport_->Corner());
  QWidget::setTabOrder(viewport_->Corner(), password_box_);
  QWidget* after_password = password_box_;
  if (password_eye_ != nullptr) {
    QWidget::setTabOrder(password_box_, password_eye_);
    after_password = password_eye_;
  }
  QWidget::setTabOrder(after_password, seal_box_);
  QWidget* previous = seal_box_;
  for (StripLabel* button : strip_buttons_) {
    QWidget::setTabOrder(previous, button);
    previous = button;
  }
  message_box_->setFocus();
}

void Form1::BuildZoomKeys() {
  struct ZoomKey {
    const char* name;
    QList<QKeySequence> keys;
    void (window::Viewport::*zoom)();
  };
  // Plus is Shift+= on many keyboards: Ctrl+= zooms in as well.
  const ZoomKey zoom_keys[] = {
      {"ZoomIn",
       {QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal),
        QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Plus))},
       &window::Viewport::ZoomIn},
      {"ZoomOut",
       {QKeySequence(Qt::CTRL | Qt::Key_Minus), QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Minus))},
       &window::Viewport::ZoomOut},
      {"ActualSize",
       {QKeySequence(Qt::CTRL | Qt::Key_0), QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_0))},
       &window::Viewport::ActualSize},
      {"FitToView",
       {QKeySequence(Qt::CTRL | Qt::Key_9), QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_9))},
       &window::Viewport::FitToView},
  };
  for (const ZoomKey& key : zoom_keys) {
    auto* action = new QAction(this);
    action->setObjectName(QString::fromLatin1(key.name));
    action->setShortcuts(key.keys);
    action->setShortcutContext(Qt::WindowShortcut);
    connect(action, &QAction::triggered, viewport_, key.zoom);
    addAction(action);
  }
}

void Form1::UpdateLengthLabel() {
  // The editor keeps the count as the text changes: reading four million
  // characters again on every keystroke would be the wait.
  length_shown_ = true;
  length_label_->setText(seal_box_->isChecked() ? LengthBytesText(message_box_->MessageUtf8Length())
                                                : LengthText(message_box_->MessageLength()));
  FitLabel(length_label_, kLengthLabelPlace, kLengthLabelMaxHeight);
  // Said once the typing pauses, not at every key.
  if (message_box_->hasFocus()) announcer_->AnnounceAtPause(length_label_->text());
}

}  // namespace quarrow::window
