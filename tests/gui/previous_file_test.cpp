// Save Report and Export in the window over a file that is already there: a failure
// (here the file size limit, as under `ulimit -f`) shows its message and leaves the file
// as it was, byte for byte, with nothing beside it; success replaces it.
#include <QAction>
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "gui/export_dialog.h"
#include "gui/main_window.h"
#include "scripted_dialogs.h"
#include "test_support.h"
#include "uecp_fixture.h"

using namespace corvanel::gui;
using namespace corvanel::gui::testing;

class PreviousFileTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void failureKeepsThePreviousFile_data();
  void failureKeepsThePreviousFile();

 private:
  std::unique_ptr<QTemporaryDir> dir;
  std::unique_ptr<ScriptedDialogs> dialogs;
  std::unique_ptr<TForm1> form;
};

void PreviousFileTest::init() {
  dir = std::make_unique<QTemporaryDir>();
  QVERIFY(dir->isValid());
  dialogs = std::make_unique<ScriptedDialogs>();
  form = std::make_unique<TForm1>(*dialogs);
  form->AttachExportDialog(*new TDEXP(form.get()));
}

void PreviousFileTest::cleanup() {
  form.reset();
  dialogs.reset();
  dir.reset();
}

void PreviousFileTest::failureKeepsThePreviousFile_data() {
  QTest::addColumn<bool>("exporting");  // Export, else Save Report
  QTest::addColumn<bool>("limited");    // the file size limit is too small for the file
  QTest::addColumn<QString>("message");
  QTest::newRow("report fails") << false << true << "Cannot write file %1: File too large.";
  QTest::newRow("export fails") << true << true
                                << "Unable to finish the file processing\nFile too large";
  QTest::newRow("report replaces") << false << false << "";
  QTest::newRow("export replaces") << true << false << "";
}

void PreviousFileTest::failureKeepsThePreviousFile() {
  QFETCH(bool, exporting);
  QFETCH(bool, limited);
  QFETCH(QString, message);
  QByteArray log;
  for (int i = 0; i < 2000; ++i) log += PiFrame(std::uint16_t(0x0040 + i % 3));
  QVERIFY(WriteFile(dir->filePath("log.bin"), log));
  const QString chosen = dir->filePath("old.txt");
  const QByteArray previous = "what the user had\r\n";
  QVERIFY(WriteFile(chosen, previous));
  form->OpenFile(dir->filePath("log.bin"));
  form->Start1->trigger();
  QCOMPARE(dialogs->messages.size(), 0);

  {
    const corvanel::testing::FileSizeLimit limit(limited ? 512 : 1 << 30);
    if (exporting) dialogs->setNextAnswer(QDialog::Accepted);
    dialogs->setNextFileName(chosen);
    (exporting ? form->ExportUECPFrames1 : form->SaveReport1)->trigger();
  }
  QStringList shown;
  if (!message.isEmpty()) shown.append(message.contains("%1") ? message.arg(chosen) : message);
  QCOMPARE(dialogs->messageTexts(), shown);
  const QByteArray after = ReadFile(chosen);
  if (limited) {
    QCOMPARE(after, previous);
  } else {
    QVERIFY(after.startsWith(exporting ? "[FE 00 4" : "\r\n*** Results for file "));
  }
  QCOMPARE(QDir(dir->path()).entryList(QDir::Files | QDir::Hidden),
           QStringList({"log.bin", "old.txt"}));
}

QTEST_MAIN(PreviousFileTest)
#include "previous_file_test.moc"
