#include "window/Form1.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDropEvent>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScreen>
#include <QScrollBar>
#include <QUrl>
#include <cmath>
#include <exception>
#include <limits>

#include "FormServices.h"
#include "codec/Carrier.h"
#include "codec/Frame.h"
#include "window/Artwork.h"
#include "window/CommandStrip.h"
#include "window/DesignColours.h"
#include "window/FormTexts.h"
#include "window/MessageText.h"
#include "pictures/PictureFiles.h"
#include "window/Viewport.h"

namespace quarrow::window {

namespace {

using operations::BoxIcon;
using operations::Command;

constexpr QSize kClientSize(670, 634);
const QColor kBackgroundColour = BackgroundColour();
const QColor kBoxColour = StripColour();
const QColor kDarkText = DarkTextColour();
const QColor kLabelText = LabelTextColour();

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
  const char* caption;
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
    {"Hide", {80, 544, 121, 17}, {80, 536, 121, 33}, true, true, "Ctrl+H"},
    {"UnHide", {216, 544, 121, 17}, {216, 536, 121, 33}, false, true, "Ctrl+Shift+H"},
    {"Load Picture", {352, 544, 121, 17}, {352, 536, 121, 33}, false, false, "Ctrl+O"},
    {"Save Picture As", {488, 544, 121, 17}, {488, 536, 121, 33}, false, false, "Ctrl+S"},
    {"About", {216, 592, 121, 17}, {216, 584, 121, 33}, true, false, "F1"},
    {"Exit", {352, 592, 121, 17}, {352, 584, 121, 33}, true, false, "Ctrl+Q"},
    {"Clear Fields", {24, 469, 105, 17}, {24, 464, 105, 25}, true, false, "Ctrl+L"},
};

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

// The file a drag carries when it is one local file, else the empty string.
QString DraggedFile(const QMimeData* data) {
  if (data == nullptr || !data->hasUrls()) return {};
  const QList<QUrl> urls = data->urls();
  if (urls.size() != 1 || !urls.front().isLocalFile()) return {};
  return urls.front().toLocalFile();
}

// Copy where the source allows it, else link; never a move, after which
// the source might delete the file.
Qt::DropAction HarmlessAction(Qt::DropActions possible) {
  if (possible & Qt::CopyAction) return Qt::CopyAction;
  if (possible & Qt::LinkAction) return Qt::LinkAction;
  return Qt::IgnoreAction;
}

}  // namespace

Form1::Form1(std::unique_ptr<Dialogs> dialogs, EndProgram end_program, QWidget* parent)
    : QWidget(parent),
      dialogs_(dialogs ? std::move(dialogs) : std::make_unique<QtDialogs>()),
      end_program_(end_program ? std::move(end_program) : EndProgram([] { QCoreApplication::exit(0); })),
      services_(std::make_unique<FormServices>(*this)),
      operations_(std::make_unique<operations::Operations>(*services_)) {
  setObjectName(QStringLiteral("Form1"));
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  setWindowTitle(CaptionText());
  setWindowIcon(WindowIcon());
  setFixedSize(kClientSize);
  SetColour(this, QPalette::Window, kBackgroundColour);
  setAutoFillBackground(true);

  setAcceptDrops(true);

  BuildDesign();
  BuildStrip();

  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    move(area.center() - QPoint(kClientSize.width() / 2, kClientSize.height() / 2));
  }
}

Form1::~Form1() = default;

void Form1::BuildDesign() {
  image1_ = new Banner(this);
  image1_->setObjectName(QStringLiteral("Image1"));
  // Wider than the client area: the window cuts it at its right edge.
  image1_->setGeometry(0, 8, 684, 63);

  viewport_ = new Viewport(this);
  viewport_->move(24, 88);

  progress_bar_ = new QProgressBar(this);
  progress_bar_->setObjectName(QStringLiteral("ProgressBar"));
  progress_bar_->setGeometry(24, 328, 620, 17);
  progress_bar_->setRange(0, 100);
  progress_bar_->setValue(0);
  progress_bar_->setTextVisible(false);

  lbl_total_char_ = MakeLabel(this, "lblTotalChar", NoPictureText(), {120, 346, 441, 17}, Arial(13), kLabelText,
                              Qt::AlignHCenter | Qt::AlignTop);
  label1_ = MakeLabel(this, "Label1", QStringLiteral("Password :"), {24, 370, 97, 17}, Arial(16, true), kLabelText);

  txt_password_ = new QLineEdit(this);
  txt_password_->setObjectName(QStringLiteral("txtPassword"));
  txt_password_->setGeometry(160, 368, 489, 25);
  txt_password_->setFont(Arial(16));
  SetColour(txt_password_, QPalette::Base, kBoxColour);
  SetColour(txt_password_, QPalette::Text, kDarkText);
  txt_password_->setEchoMode(QLineEdit::Password);
  txt_password_->setMaxLength(std::numeric_limits<int>::max());
  password_toggle_ = txt_password_->addAction(ShowPasswordIcon(), QLineEdit::TrailingPosition);
  password_toggle_->setObjectName(QStringLiteral("PasswordToggle"));
  password_toggle_->setCheckable(true);
  password_toggle_->setToolTip(QStringLiteral("Show the password"));
  connect(password_toggle_, &QAction::toggled, this, [this](bool shown) {
    txt_password_->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
    password_toggle_->setIcon(shown ? HidePasswordIcon() : ShowPasswordIcon());
    password_toggle_->setToolTip(shown ? QStringLiteral("Hide the password") : QStringLiteral("Show the password"));
  });

  label2_ = MakeLabel(this, "Label2", QStringLiteral("Text  :"), {24, 400, 121, 17}, Arial(16, true), kLabelText);

  txt_message_ = new QPlainTextEdit(this);
  txt_message_->setObjectName(QStringLiteral("txtMessage"));
  txt_message_->setGeometry(160, 400, 489, 121);
  txt_message_->setFont(Arial(13));
  SetColour(txt_message_, QPalette::Base, kBoxColour);
  SetColour(txt_message_, QPalette::Text, kDarkText);
  txt_message_->setLineWrapMode(QPlainTextEdit::NoWrap);
  txt_message_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  txt_message_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // Tab moves on through the window, as in the other boxes.
  txt_message_->setTabChangesFocus(true);
  connect(txt_message_, &QPlainTextEdit::textChanged, this, &Form1::UpdateLengthLabel);

  lbl_text_length_ = MakeLabel(this, "lblTextLength", LengthLabelText(), {24, 432, 121, 17}, Arial(13), kDarkText);

  // The keyboard order: message, viewport and its parts, password.
  QWidget::setTabOrder(txt_message_, viewport_);
  QWidget::setTabOrder(viewport_, viewport_->PictureBox());
  QWidget::setTabOrder(viewport_->PictureBox(), viewport_->HScroll());
  QWidget::setTabOrder(viewport_->HScroll(), viewport_->VScroll());
  QWidget::setTabOrder(viewport_->VScroll(), viewport_->Corner());
  QWidget::setTabOrder(viewport_->Corner(), txt_password_);
  txt_message_->setFocus();

  // Dragged files go to the window, dragged text to the box.
  txt_message_->viewport()->installEventFilter(this);
  txt_password_->installEventFilter(this);
}

void Form1::BuildStrip() {
  for (int i = 0; i < 7; ++i) {
    const StripEntry& entry = kStrip[i];
    auto* shape = new StripShape(this);
    shape->setObjectName(QStringLiteral("Shape%1").arg(i));
    shape->setGeometry(entry.shape);
    shapes_[static_cast<std::size_t>(i)] = shape;
  }
  // Created after every rectangle, so each caption lies above them.
  for (int i = 0; i < 7; ++i) {
    const StripEntry& entry = kStrip[i];
    const QString caption = QString::fromLatin1(entry.caption);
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
    if (entry.dark_text) SetColour(button, QPalette::WindowText, kDarkText);
    connect(button, &StripLabel::Pressed, this,
            [this](int index) { shapes_[static_cast<std::size_t>(index)]->SetFillColor(StripPressedColour()); });
    connect(button, &StripLabel::Released, this,
            [this](int index) { shapes_[static_cast<std::size_t>(index)]->SetFillColor(StripRestColour()); });
    connect(button, &StripLabel::Clicked, action, &QAction::trigger);
    buttons_[static_cast<std::size_t>(i)] = button;
  }
}

void Form1::RunCommand(Command command) {
  if (operations_->RunUnderWay()) {
    // The run holds the picture and the progress bar until it ends; only
    // leaving the program may cut it short.
    if (command == Command::Exit) close();
    return;
  }
  switch (command) {
    case Command::Hide:
      services_->ForgetLastPump();
      operations_->HideMessage();
      viewport_->PixelsChanged();
      break;
    case Command::Unhide:
      services_->ForgetLastPump();
      operations_->UnhideMessage();
      break;
    case Command::LoadPicture:
      LoadPictureCommand();
      break;
    case Command::SavePictureAs:
      SavePictureAsCommand();
      break;
    case Command::About:
      ShowBox(AboutText(), AboutTitle(), BoxIcon::Information);
      break;
    case Command::Exit:
      close();
      break;
    case Command::ClearFields:
      ClearFields();
      break;
  }
  SyncProgressBar();
}

void Form1::LoadPictureCommand() {
  const QString name = dialogs_->OpenFileName(this, OpenDialogTitle(), OpenDialogFilter());
  if (name.isEmpty()) return;
  LoadPictureFile(name);
}

bool Form1::LoadPictureFile(const QString& path) {
  if (operations_->RunUnderWay()) return false;
  pictures::LoadedPicture loaded;
  try {
    loaded = pictures::LoadPicture(path);
  } catch (const std::exception&) {
    loaded = pictures::LoadedPicture{QImage(), pictures::LoadError::Undecodable, QSize()};
  }
  if (loaded.error != pictures::LoadError::None || loaded.image.isNull()) {
    if (loaded.error == pictures::LoadError::None) loaded.error = pictures::LoadError::Undecodable;
    ShowBox(QString::fromStdString(pictures::LoadErrorText(loaded)), ErrorTitle(), BoxIcon::Critical);
    return false;
  }
  viewport_->SetPicture(std::move(loaded.image));
  const QImage& image = viewport_->Image();
  lbl_total_char_->setText(CapacityText(codec::Capacity(qint64{image.width()} * image.height())));
  return true;
}

void Form1::LoadPictureArgument(const QStringList& arguments) {
  if (arguments.size() < 2) return;
  // Queued, so the box of a failed load is shown by the running event loop,
  // over a window already drawn, and closing the window from it ends the
  // program as usual.
  QMetaObject::invokeMethod(
      this, [this, path = arguments.at(1)] { LoadPictureFile(path); }, Qt::QueuedConnection);
}

void Form1::TakeDrag(QDropEvent* event) {
  const Qt::DropAction action = HarmlessAction(event->possibleActions());
  if (operations_->RunUnderWay() || action == Qt::IgnoreAction || DraggedFile(event->mimeData()).isEmpty()) {
    event->ignore();
    return;
  }
  event->setDropAction(action);
  event->accept();
}

void Form1::TakeDrop(QDropEvent* event) {
  TakeDrag(event);
  if (!event->isAccepted()) return;
  // After the drop has returned: the program the file came from waits for
  // the drop to end, and must not wait on a box shown here.
  QMetaObject::invokeMethod(
      this, [this, path = DraggedFile(event->mimeData())] { LoadPictureFile(path); }, Qt::QueuedConnection);
}

void Form1::dragEnterEvent(QDragEnterEvent* event) { TakeDrag(event); }
void Form1::dragMoveEvent(QDragMoveEvent* event) { TakeDrag(event); }
void Form1::dropEvent(QDropEvent* event) { TakeDrop(event); }

bool Form1::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::Drop) {
    auto* drop = static_cast<QDropEvent*>(event);
    // Anything naming files or addresses is the window's to take or refuse,
    // never text for the box.
    if (drop->mimeData() != nullptr && drop->mimeData()->hasUrls()) {
      if (type == QEvent::Drop) {
        TakeDrop(drop);
      } else {
        TakeDrag(drop);
      }
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void Form1::SavePictureAsCommand() {
  const QString path = pictures::BmpSavePath(dialogs_->SaveFileName(this, SaveDialogTitle(), SaveDialogFilter()));
  if (path.isEmpty()) return;
  pictures::SaveError error = pictures::SaveError::CannotWrite;
  try {
    error = pictures::SavePicture(viewport_->Image(), path);
  } catch (const std::exception&) {
    error = pictures::SaveError::CannotWrite;
  }
  if (error == pictures::SaveError::None) {
    ShowBox(QString::fromStdString(pictures::SavedText(path)), ProductTitle(), BoxIcon::Information);
  } else {
    ShowBox(QString::fromStdString(pictures::SaveErrorText()), ErrorTitle(), BoxIcon::Critical);
  }
}

void Form1::ClearFields() {
  txt_password_->clear();
  txt_message_->setPlainText(QString());
}

void Form1::UpdateLengthLabel() {
  lbl_text_length_->setText(LengthText(MessageLength(txt_message_->document()->toRawText())));
}

void Form1::ShowBox(const QString& prompt, const QString& title, BoxIcon icon) {
  SyncProgressBar();
  dialogs_->ShowMessage(this, prompt, title, icon);
}

void Form1::SyncProgressBar() {
  const double max = progress_.max;
  const double value = progress_.value;
  int percent = 0;
  if (max > 0 && value > 0 && std::isfinite(max)) percent = value >= max ? 100 : static_cast<int>(value * 100 / max);
  if (percent == shown_percent_) return;
  shown_percent_ = percent;
  progress_bar_->setValue(percent);
}

void Form1::closeEvent(QCloseEvent* event) {
  // A run under way stops at the pump it is in and shows nothing more.
  operations_->AbandonRun();
  if (!farewell_shown_) {
    farewell_shown_ = true;
    ShowBox(FarewellText(), ProductTitle(), BoxIcon::Information);
  }
  event->accept();
  EndProgramOnce();
}

void Form1::EndProgramOnce() {
  if (ended_) return;
  ended_ = true;
  end_program_();
}

}  // namespace quarrow::window
