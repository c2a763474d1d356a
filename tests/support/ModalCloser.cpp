#include "ModalCloser.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>

namespace quarrow::testing {

void CloseModal(QWidget* modal) {
  if (auto* box = qobject_cast<QMessageBox*>(modal)) {
    if (QAbstractButton* ok = box->button(QMessageBox::Ok)) {
      ok->click();
      return;
    }
    box->accept();
  } else if (auto* dialog = qobject_cast<QDialog*>(modal)) {
    dialog->accept();
  } else {
    modal->close();
  }
}

ModalCloser::ModalCloser(Action action) : action_(action ? std::move(action) : Action(CloseModal)) {
  timer_.setInterval(10);
  QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
  timer_.start();
}

ModalCloser::~ModalCloser() { timer_.stop(); }

void ModalCloser::Poll() {
  QWidget* modal = QApplication::activeModalWidget();
  if (modal == nullptr || !modal->isVisible()) return;
  SeenBox seen;
  seen.title = modal->windowTitle();
  seen.className = QString::fromLatin1(modal->metaObject()->className());
  if (auto* box = qobject_cast<QMessageBox*>(modal)) {
    seen.text = box->text();
    seen.icon = box->icon();
  }
  seen_.push_back(seen);
  QPointer<QWidget> guard(modal);
  action_(modal);
  last_ = guard.data();
}

bool ModalCloser::WaitFor(std::size_t count, int timeout_ms) {
  QDeadlineTimer deadline(timeout_ms);
  while (seen_.size() < count && !deadline.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return seen_.size() >= count;
}

}  // namespace quarrow::testing
