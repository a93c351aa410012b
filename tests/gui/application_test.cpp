// The application-level safety net: a failure that escapes a command is shown in the
// general error box titled "Corvanel", and the program goes on handling events.
#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>
#include <stdexcept>

#include "gui/application.h"
#include "gui/user_dialogs.h"
#include "scripted_dialogs.h"

using namespace corvanel::gui;
using namespace corvanel::gui::testing;

namespace {

// Set in main before QTest::qExec runs any slot, so every test may use it to read the messages
// recorded by the dialogs the application was built with.
ScriptedDialogs* g_dialogs = nullptr;

// Throws from its event handler the first time, then handles events normally.
class FailingReceiver : public QObject {
 public:
  // Counts every User event received, including the one that threw, so after two events it reads
  // 2.
  int handled = 0;

 protected:
  // Other event types go to QObject as usual. Only User events are counted, and each one after the
  // first is reported as handled.
  bool event(QEvent* event) override {
    if (event->type() != QEvent::User) return QObject::event(event);
    // The post-increment compares the old value, so only the first User event throws, yet
    // `handled` is already 1 when it does.
    if (handled++ == 0) throw std::runtime_error("Disk on fire");
    return true;
  }
};

}  // namespace

// Every slot shares the one CorvanelApplication made in main; `init` keeps the recorded messages
// from leaking between slots.
class ApplicationTest : public QObject {
  Q_OBJECT

 private slots:
  // QtTest calls init before each test function, so each message count starts from zero.
  void init() { g_dialogs->messages.clear(); }
  void generalErrorText_data();
  void generalErrorText();
  void escapedFailureIsShownAndProgramGoesOn();
  void documentOpenerFailureIsSeen_data();
  void documentOpenerFailureIsSeen();
};

void ApplicationTest::generalErrorText_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("shown");
  QTest::newRow("plain") << "Cannot create file /x/r.txt"
                         << "Cannot create file /x/r.txt.";
  QTest::newRow("full stop") << "Done."
                             << "Done.";
  QTest::newRow("below full stop") << "Really!"
                                   << "Really!";
  QTest::newRow("comma") << "a,"
                         << "a,";
  QTest::newRow("slash is above") << "folder/"
                                  << "folder/.";
  QTest::newRow("non-ASCII") << QString::fromUtf8("Datei \xc3\xbc")
                             << QString::fromUtf8("Datei \xc3\xbc.");
  QTest::newRow("empty") << ""
                         << "";
}

// Going by the rows, a text ending in '.', '!' or ',' is shown as it is, and one ending in a
// letter or '/' gains a full stop. The row names place '!' and ',' below the full stop and '/'
// above it. An empty text stays empty rather than becoming ".".
void ApplicationTest::generalErrorText() {
  QFETCH(QString, text);
  QFETCH(QString, shown);
  QCOMPARE(GeneralErrorText(text), shown);
}

// The exception from the first event does not leave sendEvent. It becomes exactly one error box
// whose text gains the full stop of GeneralErrorText.
void ApplicationTest::escapedFailureIsShownAndProgramGoesOn() {
  FailingReceiver receiver;
  QEvent first(QEvent::User);
  QCoreApplication::sendEvent(&receiver, &first);
  QCOMPARE(g_dialogs->messages.size(), 1);
  QCOMPARE(g_dialogs->messages[0].title, QStringLiteral("Corvanel"));
  QVERIFY(g_dialogs->messages[0].icon == MessageIcon::Error);
  QCOMPARE(g_dialogs->messages[0].text, QStringLiteral("Disk on fire."));
  // A second event to the same receiver is handled normally and adds no message, so the earlier
  // failure left nothing behind that breaks later delivery.
  QEvent second(QEvent::User);
  QCoreApplication::sendEvent(&receiver, &second);
  QCOMPARE(receiver.handled, 2);
  QCOMPARE(g_dialogs->messages.size(), 1);
}

void ApplicationTest::documentOpenerFailureIsSeen_data() {
  QTest::addColumn<bool>("exists");
  QTest::addColumn<int>("status");  // the exit status of the desktop's opener, xdg-open
  QTest::addColumn<bool>("failed");
  QTest::newRow("opened") << true << 0 << false;
  QTest::newRow("no program for the document") << true << 3 << true;
  QTest::newRow("document missing") << false << 0 << true;
}

// The opener script goes into the temporary folder, which is put first on PATH so OpenDocument
// finds it there. The script writes its first argument to "given" and exits with `status`. `seen`
// is set by the callback, which the rows expect only when opening fails.
void ApplicationTest::documentOpenerFailureIsSeen() {
  QFETCH(bool, exists);
  QFETCH(int, status);
  QFETCH(bool, failed);
  QTemporaryDir dir;
  const QString document = dir.filePath("corvanel.pdf");
  // An empty file is enough, since the script never reads the document.
  if (exists) {
    QFile pdf(document);
    QVERIFY(pdf.open(QIODevice::WriteOnly));
  }
  // A stand-in for xdg-open that notes what it was given and ends with `status`.
  QFile opener(dir.filePath("xdg-open"));
  QVERIFY(opener.open(QIODevice::WriteOnly));
  opener.write(QStringLiteral("#!/bin/sh\necho \"$1\" > \"%1\"\nexit %2\n")
                   .arg(dir.filePath("given"))
                   .arg(status)
                   .toLocal8Bit());
  opener.close();
  // The execute bit is needed for the script to be found and run by name through PATH.
  opener.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
  const QByteArray path = qgetenv("PATH");
  // The script's folder goes before the old search path, joined with ':' as PATH expects.
  qputenv("PATH", QFile::encodeName(dir.path()) + ':' + path);

  QWidget owner;
  bool seen = false;
  QtUserDialogs().OpenDocument(&owner, QUrl::fromLocalFile(document), [&seen] { seen = true; });
  // PATH is restored right after the call, so later tests see the old search path; the test
  // thereby relies on the opener having been looked up inside OpenDocument.
  qputenv("PATH", path);
  // The opener runs on its own; its end is seen by the event loop, which then lets it go.
  QTRY_VERIFY(qApp->findChildren<QProcess*>(Qt::FindDirectChildrenOnly).isEmpty());
  QCOMPARE(seen, failed);
  // The argument is checked only for the rows where the document was written.
  if (exists) {
    QFile given(dir.filePath("given"));
    QVERIFY(given.open(QIODevice::ReadOnly));
    // trimmed drops the newline that echo adds.
    QCOMPARE(given.readAll().trimmed(), QFile::encodeName(document));
  }
}

// The dialogs are declared first, so they outlive the application that holds them. The application
// must exist before qExec, and error boxes from its safety net land in `dialogs` instead of on
// screen.
int main(int argc, char** argv) {
  ScriptedDialogs dialogs;
  g_dialogs = &dialogs;
  CorvanelApplication app(argc, argv, dialogs);
  ApplicationTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "application_test.moc"
