// Hide and UnHide of the largest message a 4000 x 3000 picture holds, run
// inside the real main window (shown offscreen, progress bar shown), beside
// one setPlainText of that message. Boxes are answered at once through the
// window's dialog seam, so only the window's own work is measured.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <cstdlib>
#include <memory>
#include <string>

#include "codec/Carrier.h"
#include "codec/Frame.h"
#include "window/Dialogs.h"
#include "window/Form1.h"
#include "window/MessageText.h"
#include "window/Viewport.h"

namespace {

using quarrow::operations::BoxIcon;
using quarrow::operations::Command;
using quarrow::window::Form1;

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;

class SilentDialogs final : public quarrow::window::Dialogs {
 public:
  explicit SilentDialogs(int& boxes) : boxes_(boxes) {}
  void ShowMessage(QWidget*, const QString&, const QString&, BoxIcon) override { ++boxes_; }
  quarrow::window::UnsavedAnswer AskToSave(QWidget*, const QString&, const QString&) override {
    ++boxes_;
    return quarrow::window::UnsavedAnswer::Discard;
  }
  QString OpenFileName(QWidget*, const QString&, const QString&) override { return {}; }
  QString SaveFileName(QWidget*, const QString&, const QString&) override { return {}; }

 private:
  int& boxes_;
};

// The largest message as a text box holds it: lines of 62 letters, each
// line break counting as two characters (CR LF) towards the 3,999,978. One
// line of four million characters would instead measure Qt laying out and
// shaping that line on every repaint of the box.
QString LargestMessage() {
  const auto n = static_cast<qsizetype>(quarrow::codec::Capacity(std::int64_t{kWidth} * kHeight));
  constexpr qsizetype kLine = 62;
  QString m;
  m.reserve(n);
  qsizetype counted = 0;
  qsizetype column = 0;
  while (counted < n) {
    if (column == kLine && n - counted >= 2) {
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

QImage PatternPicture() {
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  for (int y = 0; y < kHeight; ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < kWidth; ++x) row[x] = qRgb(x & 0xFF, y & 0xFF, (x ^ y) & 0xFF);
  }
  return image;
}

struct Scene {
  int boxes = 0;
  int ends = 0;
  std::unique_ptr<Form1> form;
  QPlainTextEdit* message = nullptr;

  Scene() {
    form = std::make_unique<Form1>(std::make_unique<SilentDialogs>(boxes), [this] { ++ends; });
    form->show();
    form->Viewport().SetPicture(PatternPicture());
    form->findChild<QLineEdit*>(QStringLiteral("txtPassword"))->setText(QStringLiteral("bench"));
    message = form->findChild<QPlainTextEdit*>(QStringLiteral("txtMessage"));
    QCoreApplication::processEvents();
  }
};

void BM_WindowHideLargest(benchmark::State& state) {
  Scene scene;
  scene.message->setPlainText(LargestMessage());
  QCoreApplication::processEvents();
  for (auto _ : state) {
    scene.form->RunCommand(Command::Hide);
    benchmark::ClobberMemory();
  }
  if (scene.boxes != static_cast<int>(state.iterations()) || scene.form->Progress().value != 0 ||
      scene.form->Progress().max != 4000000) {
    state.SkipWithError("Hide did not complete");
  }
}
BENCHMARK(BM_WindowHideLargest)->Unit(benchmark::kMillisecond);

void BM_WindowUnhideLargest(benchmark::State& state) {
  Scene scene;
  const QString message = LargestMessage();
  scene.message->setPlainText(message);
  scene.form->RunCommand(Command::Hide);
  QCoreApplication::processEvents();
  for (auto _ : state) {
    scene.form->RunCommand(Command::Unhide);
    benchmark::ClobberMemory();
  }
  QString kept = message;
  kept.replace(u'\n', QChar(0x2029));
  if (scene.message->document()->toRawText() != kept) state.SkipWithError("UnHide did not read the message back");
}
BENCHMARK(BM_WindowUnhideLargest)->Unit(benchmark::kMillisecond);

void BM_WindowSetPlainTextLargest(benchmark::State& state) {
  Scene scene;
  const QString message = LargestMessage();
  for (auto _ : state) {
    state.PauseTiming();
    scene.message->setPlainText(QString());
    QCoreApplication::processEvents();
    state.ResumeTiming();
    scene.message->setPlainText(message);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_WindowSetPlainTextLargest)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
