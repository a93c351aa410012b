#include "gui/live_run.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <exception>
#include <string>
#include <thread>
#include <vector>

namespace corvanel::gui {

namespace {

bool IsUserInput(QEvent::Type type) {
  switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
    case QEvent::InputMethod:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
      return true;
    default:
      return false;
  }
}

// Drops the user's input to every object of the program while it exists, except while
// an error box of the run is shown.
class InputDropper : public QObject {
 public:
  InputDropper() { QCoreApplication::instance()->installEventFilter(this); }
  ~InputDropper() override { QCoreApplication::instance()->removeEventFilter(this); }

  void Pause(bool paused) { paused_ = paused; }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    return !paused_ && IsUserInput(event->type());
  }

 private:
  bool paused_ = false;
};

// The run's side: what the run shows goes to the window's thread in order.
class ForwardingHost final : public RunHost {
 public:
  ForwardingHost(RunHost& window, QObject& window_thread, InputDropper& input)
      : window_(window), window_thread_(window_thread), input_(input) {}

  void RepaintWindow() override {
    QMetaObject::invokeMethod(
        &window_thread_, [this] { window_.RepaintWindow(); }, Qt::QueuedConnection);
  }
  void SetGauge(int position) override {
    QMetaObject::invokeMethod(
        &window_thread_, [this, position] { window_.SetGauge(position); }, Qt::QueuedConnection);
  }
  // The run goes on when the user has closed the box, as it would on the window's thread.
  void ShowError(const std::string& message) override {
    QMetaObject::invokeMethod(
        &window_thread_,
        [this, &message] {
          input_.Pause(true);
          window_.ShowError(message);
          input_.Pause(false);
        },
        Qt::BlockingQueuedConnection);
  }
  // The report is all appended after the run, so its lines wait here.
  void AppendReportLine(const std::string& line) override { lines.push_back(line); }

  std::vector<std::string> lines;

 private:
  RunHost& window_;
  QObject& window_thread_;
  InputDropper& input_;
};

}  // namespace

void RunKeepingWindowLive(const std::function<void(RunHost&)>& run, RunHost& window) {
  InputDropper input;
  QObject window_thread;
  ForwardingHost host(window, window_thread, input);
  QEventLoop loop;
  std::exception_ptr failure;
  std::thread worker([&] {
    try {
      run(host);
    } catch (...) {
      failure = std::current_exception();
    }
    // Queued after everything the run has shown.
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
  });
  loop.exec();
  worker.join();
  // Input that came in with the run's last steps is dropped too.
  QCoreApplication::processEvents();
  for (const std::string& line : host.lines) window.AppendReportLine(line);
  if (failure) std::rethrow_exception(failure);
}

}  // namespace corvanel::gui
