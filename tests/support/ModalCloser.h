#pragma once
// Waits for modal boxes that the code under test opens, records them and
// closes them. Scoped: it stops polling when it goes out of scope, so it never
// fires into the next test. Fails the test when an expected box does not come
// within the time limit.

#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <vector>

class QWidget;

namespace quarrow::testing {

struct SeenBox {
  QString title;
  QString text;   // QMessageBox::text(), or empty for other dialogs
  int icon = 0;   // QMessageBox::Icon, or 0
  QString className;
};

class ModalCloser {
 public:
  // action runs on each modal widget found (default: accept/close it).
  using Action = std::function<void(QWidget*)>;
  explicit ModalCloser(Action action = {});
  ~ModalCloser();
  ModalCloser(const ModalCloser&) = delete;
  ModalCloser& operator=(const ModalCloser&) = delete;

  const std::vector<SeenBox>& Seen() const { return seen_; }
  // Processes events until at least count boxes were seen, or timeout_ms
  // passes; returns whether they were.
  bool WaitFor(std::size_t count, int timeout_ms = 5000);

 private:
  void Poll();
  Action action_;
  QTimer timer_;
  std::vector<SeenBox> seen_;
  QWidget* last_ = nullptr;
};

// Closes one modal widget the standard way: OK for a message box, accept for
// other dialogs.
void CloseModal(QWidget* modal);

}  // namespace quarrow::testing
