// Hide and UnHide of the largest message a 4000 x 3000 picture holds, run
// inside the real main window (shown offscreen, progress bar shown), beside
// one setPlainText of that message and UnHide through the operations alone.
// Boxes are answered at once through the window's dialog seam, so only the
// window's own work is measured.
//
// The message comes in two shapes of the same 3,999,978-character count: 80
// letters a line (each line break counting two, CR LF), and one line. The
// window's figures must not depend on the shape: UnHide, one keystroke at
// the end of the text, and the peak memory of loading the picture and
// unhiding its message, measured in a fresh process.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextDocument>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "FakeServices.h"
#include "NoiseImage.h"
#include "ProcessMemory.h"
#include "codec/Carrier.h"
#include "codec/Frame.h"
#include "operations/Operations.h"
#include "window/Dialogs.h"
#include "window/Form1.h"
#include "window/MessageEditor.h"
#include "window/MessageText.h"
#include "window/Viewport.h"

namespace {

using quarrow::testing::PeakResidentBytes;
using quarrow::testing::ResidentBytes;

using quarrow::operations::BoxIcon;
using quarrow::operations::Command;
using quarrow::window::Form1;
using MessageBox = quarrow::window::MessageEditor;

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;
constexpr double kPixelBufferBytes = double{kWidth} * kHeight * 4;
constexpr qsizetype kLargest = quarrow::codec::Capacity(std::int64_t{kWidth} * kHeight);
constexpr const char* kPeakFlag = "--peak-unhide";

// The shapes, as benchmark arguments: letters a line, 0 for one line.
constexpr int kShortLines = 80;
constexpr int kOneLine = 0;

const char* ShapeName(std::int64_t line) { return line == kOneLine ? "one line" : "80-letter lines"; }

class SilentDialogs final : public quarrow::window::Dialogs {
 public:
  explicit SilentDialogs(int& boxes) : boxes_(boxes) {}
  void ShowMessage(QWidget*, const QString&, const QString&, BoxIcon) override { ++boxes_; }
  quarrow::window::UnsavedAnswer AskToSave(QWidget*, const QString&, const QString&) override {
    ++boxes_;
    return quarrow::window::UnsavedAnswer::Discard;
  }
  QString OpenFileName(QWidget*, const QString&, const QString&) override { return {}; }
  quarrow::window::SaveChoice SaveFileName(QWidget*, const QString&,
                                           const std::vector<quarrow::window::SaveFilter>&) override {
    return {};
  }

 private:
  int& boxes_;
};

// The largest message as the text box holds it: lines of `line` letters
// (one line when 0), each line break counting as two characters (CR LF)
// towards the 3,999,978.
QString LargestMessage(std::int64_t line) {
  QString m;
  m.reserve(kLargest);
  qsizetype counted = 0;
  qsizetype column = 0;
  while (counted < kLargest) {
    if (line > 0 && column == line && kLargest - counted >= 2) {
      m += u'\n';
      counted += 2;
      column = 0;
      continue;
    }
    m += QChar(u'a' + static_cast<char16_t>(counted % 26));
    ++counted;
    ++column;
  }
  return m;
}

// The same message as the operations see it.
std::string LargestMessageText(std::int64_t line) {
  QString m = LargestMessage(line);
  m.replace(u'\n', QStringLiteral("\r\n"));
  return m.toStdString();
}

QString Raw(const QString& plain) {
  QString raw = plain;
  raw.replace(u'\n', QChar(0x2029));
  return raw;
}

// Counts the paints of one widget, so a timing can show that the screen
// was brought up to date inside it.
class PaintCounter final : public QObject {
 public:
  explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
  int paints = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

struct Scene {
  int boxes = 0;
  int ends = 0;
  std::unique_ptr<Form1> form;
  MessageBox* message = nullptr;

  // with_picture: a 4000 x 3000 picture in the surface; else the window as
  // it opens, with no picture.
  explicit Scene(bool with_picture = true) {
    form = std::make_unique<Form1>(std::make_unique<SilentDialogs>(boxes), [this] { ++ends; });
    form->show();
    if (with_picture) form->Viewport().SetPicture(quarrow::testing::NoiseImage(kWidth, kHeight, 7));
    form->findChild<QLineEdit*>(QStringLiteral("txtPassword"))->setText(QStringLiteral("bench"));
    message = form->findChild<MessageBox*>(QStringLiteral("txtMessage"));
    QCoreApplication::processEvents();
  }

  QString RawMessage() const { return message->document()->toRawText(); }

  void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QCoreApplication::sendEvent(message, &press);
    QCoreApplication::sendEvent(message, &release);
  }
};

void BM_WindowHideLargest(benchmark::State& state) {
  Scene scene;
  scene.message->setPlainText(LargestMessage(state.range(0)));
  QCoreApplication::processEvents();
  for (auto _ : state) {
    scene.form->RunCommand(Command::Hide);
    benchmark::ClobberMemory();
  }
  if (scene.boxes != static_cast<int>(state.iterations()) || scene.form->Progress().value != 0 ||
      scene.form->Progress().max != 4000000) {
    state.SkipWithError("Hide did not complete");
  }
  state.SetLabel(ShapeName(state.range(0)));
}
BENCHMARK(BM_WindowHideLargest)->Arg(kShortLines)->Arg(kOneLine)->Unit(benchmark::kMillisecond);

// From the command to the message shown: the box is painted before the
// timing ends.
void BM_WindowUnhideLargest(benchmark::State& state) {
  Scene scene;
  const QString message = LargestMessage(state.range(0));
  scene.message->setPlainText(message);
  scene.form->RunCommand(Command::Hide);
  QCoreApplication::processEvents();
  for (auto _ : state) {
    scene.form->RunCommand(Command::Unhide);
    QCoreApplication::processEvents();
    benchmark::ClobberMemory();
  }
  if (scene.RawMessage() != Raw(message)) state.SkipWithError("UnHide did not read the message back");
  state.SetLabel(ShapeName(state.range(0)));
}
BENCHMARK(BM_WindowUnhideLargest)->Arg(kShortLines)->Arg(kOneLine)->Unit(benchmark::kMillisecond);

void BM_WindowSetPlainTextLargest(benchmark::State& state) {
  Scene scene;
  const QString message = LargestMessage(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    scene.message->setPlainText(QString());
    QCoreApplication::processEvents();
    state.ResumeTiming();
    scene.message->setPlainText(message);
    benchmark::ClobberMemory();
  }
  state.SetLabel(ShapeName(state.range(0)));
}
BENCHMARK(BM_WindowSetPlainTextLargest)->Arg(kShortLines)->Arg(kOneLine)->Unit(benchmark::kMillisecond);

// One letter typed at the end of the text, as the keyboard delivers it,
// until the box has been painted again. Each letter is taken back (untimed)
// before the next. A second argument of 1 puts an emoji (a surrogate pair)
// first in the text, which the length count has to know about.
void BM_WindowKeystrokeAtTheEnd(benchmark::State& state) {
  Scene scene;
  const bool pair_first = state.range(1) == 1;
  const QString message = (pair_first ? QStringLiteral("\U0001F600") : QString()) + LargestMessage(state.range(0));
  scene.message->setPlainText(message);
  scene.message->setFocus();
  scene.Key(Qt::Key_End, Qt::ControlModifier);
  QCoreApplication::processEvents();
  PaintCounter painted(scene.message->viewport());
  for (auto _ : state) {
    scene.Key(Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QCoreApplication::processEvents();
    benchmark::ClobberMemory();
    state.PauseTiming();
    scene.Key(Qt::Key_Backspace);
    QCoreApplication::processEvents();
    state.ResumeTiming();
  }
  if (painted.paints < static_cast<int>(state.iterations())) state.SkipWithError("the box was not painted");
  if (scene.RawMessage() != Raw(message)) state.SkipWithError("the keystrokes did not come back out");
  state.SetLabel(std::string(ShapeName(state.range(0))) + (pair_first ? ", an emoji first" : ""));
}
BENCHMARK(BM_WindowKeystrokeAtTheEnd)
    ->Args({kShortLines, 0})
    ->Args({kOneLine, 0})
    ->Args({kOneLine, 1})
    ->Unit(benchmark::kMillisecond);

// UnHide through the operations with window services that cost nothing: with
// one setPlainText of the 80-letter lines, what the window's UnHide is set
// against.
void BM_OperationsUnhideLargest(benchmark::State& state) {
  quarrow::fakes::FakeServices services;
  services.Install(quarrow::fakes::PatternSurface(kWidth, kHeight));
  services.record_pump_values = false;
  services.password = "bench";
  services.message = LargestMessageText(state.range(0));
  const std::string message = services.message;
  quarrow::operations::Operations ops(services);
  ops.HideMessage();
  for (auto _ : state) {
    services.ClearRecords();
    services.message_sets.clear();
    ops.UnhideMessage();
    benchmark::ClobberMemory();
  }
  if (services.message != message) state.SkipWithError("UnHide did not read the message back");
  state.SetLabel(ShapeName(state.range(0)));
}
BENCHMARK(BM_OperationsUnhideLargest)->Arg(kShortLines)->Arg(kOneLine)->Unit(benchmark::kMillisecond);

// Peak memory: a fresh process opens the window, loads a picture that holds
// the largest message and unhides it; what its resident memory rose above
// the open window is set against the pixel buffer plus four bytes a
// character (peak_over_budget at most 1 meets 2.5 x the buffer plus that).
struct CarrierFiles {
  QTemporaryDir dir;
  QString path[2];
};

const QString& CarrierFile(std::int64_t line) {
  static CarrierFiles* files = new CarrierFiles;
  QString& path = files->path[line == kOneLine ? 1 : 0];
  if (path.isEmpty()) {
    Scene scene;
    scene.message->setPlainText(LargestMessage(line));
    scene.form->RunCommand(Command::Hide);
    const QString name = files->dir.filePath(QStringLiteral("carrier-%1.bmp").arg(line));
    if (scene.form->Viewport().Image().save(name, "BMP")) path = name;
  }
  return path;
}

void BM_PeakMemory_LoadAndUnhideLargest(benchmark::State& state) {
  const QString& carrier = CarrierFile(state.range(0));
  if (carrier.isEmpty()) {
    state.SkipWithError("cannot write the carrier picture");
    return;
  }
  double peak = 0;
  for (auto _ : state) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kPeakFlag), carrier});
    if (!child.waitForFinished(300000) || child.exitCode() != 0) {
      state.SkipWithError("the measuring process failed");
      return;
    }
    peak = child.readAllStandardOutput().trimmed().toDouble();
  }
  state.counters["peak_MB"] = peak / 1e6;
  state.counters["peak_over_pixel_buffer"] = peak / kPixelBufferBytes;
  state.counters["peak_over_budget"] = peak / (2.5 * kPixelBufferBytes + 4.0 * double(kLargest));
  state.SetLabel(ShapeName(state.range(0)));
}
BENCHMARK(BM_PeakMemory_LoadAndUnhideLargest)
    ->Arg(kShortLines)
    ->Arg(kOneLine)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

int MeasurePeak(const QString& carrier) {
  Scene scene(false);
  const double before = ResidentBytes();
  if (!scene.form->LoadPictureFile(carrier)) return 1;
  scene.form->RunCommand(Command::Unhide);
  QCoreApplication::processEvents();
  const double peak = PeakResidentBytes() - before;
  if (quarrow::window::MessageLength(scene.RawMessage()) != kLargest) return 1;
  std::printf("%.0f\n", peak);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  if (argc == 3 && std::strcmp(argv[1], kPeakFlag) == 0) return MeasurePeak(QString::fromLocal8Bit(argv[2]));
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
