// A run on a worker thread as the window sees it: everything the run shows arrives on the
// window's thread in the order the run showed it, and the user's input during the run is
// dropped, except in an error box that the run shows.
#include <QLineEdit>
#include <QThread>
#include <QtTest>
#include <stdexcept>

#include "gui/live_run.h"

using corvanel::RunHost;
using corvanel::gui::RunKeepingWindowLive;

namespace {

// Notes every call in order, and whether one came on another thread than the window's.
class RecordingWindow final : public RunHost {
 public:
  void RepaintWindow() override { Note(QStringLiteral("repaint")); }
  void SetGauge(int position) override {
    Note(QStringLiteral("gauge %1").arg(position));
    if (onGauge) onGauge(position);
  }
  void ShowError(const std::string& message) override {
    Note(QStringLiteral("error ") + QString::fromStdString(message));
    if (onError) onError();
  }
  void AppendReportLine(const std::string& line) override {
    Note(QStringLiteral("line ") + QString::fromStdString(line));
  }

  QStringList calls;
  bool offThread = false;
  std::function<void(int)> onGauge;
  std::function<void()> onError;

 private:
  void Note(const QString& call) {
    calls.append(call);
    offThread = offThread || QThread::currentThread() != QCoreApplication::instance()->thread();
  }
};

}  // namespace

class LiveRunTest : public QObject {
  Q_OBJECT

 private slots:
  void windowGetsEverythingInOrder();
  void failureOfRunIsThrownOnWindowThread();
  void inputDuringRunIsDropped();
};

void LiveRunTest::windowGetsEverythingInOrder() {
  RecordingWindow window;
  QStringList expected = {"gauge 0", "repaint"};
  for (int i = 1; i <= 100; ++i) expected.append(QStringLiteral("gauge %1").arg(i));
  expected += QStringList({"error Unable to finish the file processing\nDisk on fire", "line ",
                           "line *** Results ***"});
  RunKeepingWindowLive(
      [](RunHost& host) {
        host.SetGauge(0);
        host.RepaintWindow();
        for (int i = 1; i <= 100; ++i) host.SetGauge(i);
        host.ShowError("Unable to finish the file processing\nDisk on fire");
        host.AppendReportLine("");
        host.AppendReportLine("*** Results ***");
      },
      window);
  QCOMPARE(window.calls, expected);
  QVERIFY(!window.offThread);
}

void LiveRunTest::failureOfRunIsThrownOnWindowThread() {
  RecordingWindow window;
  QVERIFY_THROWS_EXCEPTION(std::runtime_error, RunKeepingWindowLive(
                                                   [](RunHost& host) {
                                                     host.SetGauge(7);
                                                     throw std::runtime_error("broken");
                                                   },
                                                   window));
  QCOMPARE(window.calls, QStringList({"gauge 7"}));
}

void LiveRunTest::inputDuringRunIsDropped() {
  // Keys typed while the run lasts, at once or queued, do not reach the field, neither
  // then nor after the run; keys typed into an error box of the run do.
  QLineEdit field;
  field.show();
  QVERIFY(QTest::qWaitForWindowActive(&field));
  RecordingWindow window;
  window.onGauge = [&field](int) {
    QTest::keyClicks(&field, QStringLiteral("run"));
    QCoreApplication::postEvent(
        &field, new QKeyEvent(QEvent::KeyPress, Qt::Key_Q, {}, QStringLiteral("q")));
  };
  window.onError = [&field] { QTest::keyClicks(&field, QStringLiteral("box")); };
  RunKeepingWindowLive(
      [](RunHost& host) {
        host.SetGauge(1);
        host.ShowError("error");
        host.SetGauge(2);
      },
      window);
  QCoreApplication::processEvents();
  QCOMPARE(field.text(), QStringLiteral("box"));
  QTest::keyClicks(&field, QStringLiteral("!"));
  QCOMPARE(field.text(), QStringLiteral("box!"));
}

QTEST_MAIN(LiveRunTest)
#include "live_run_test.moc"
