// The main window's commands, driven through the scripted dialogs: runs, reports,
// saving, exporting, drops, documentation and the progress gauge.
#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QProgressBar>
#include <QRadioButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTextDocument>
#include <QtTest>
#include <memory>

#include "gui/export_dialog.h"
#include "gui/main_window.h"
#include "gui/path_label.h"
#include "gui/report_pane.h"
#include "gui/user_guide_window.h"
#include "scripted_dialogs.h"
#include "uecp_fixture.h"
#include "util/version.h"

using namespace corvanel::gui;
using namespace corvanel::gui::testing;

namespace {

// Converts the engine's report lines into a QStringList, decoding each one as local 8-bit text.
// The pane's lines are compared against this list; an empty vector gives an empty list.
QStringList Lines(const std::vector<std::string>& lines) {
  QStringList result;
  for (const std::string& line : lines) result.append(QString::fromLocal8Bit(line));
  return result;
}

// Puts CR LF after every line, including the last. For example, the lines "" and "x" give
// "\r\nx\r\n", and an empty list gives an empty array. This matches the form the saved report is
// expected to take on disk.
QByteArray CrLfText(const QStringList& lines) {
  QByteArray text;
  for (const QString& line : lines) text += line.toLocal8Bit() + "\r\n";
  return text;
}

}  // namespace

// Each slot gets a fresh temporary folder, a fresh set of scripted dialogs and a fresh window from
// init, and loses them in cleanup. So no file, queued answer or report carries over from one test
// to the next.
class MainWindowTest : public QObject {
  Q_OBJECT

 private slots:
  // Runs before every test slot, including each data row of a data-driven slot.
  void init();
  // Runs after every test slot; it releases the members in the reverse order of their creation.
  void cleanup();

  void startsEmptyWithItsMenu();
  void typeCaptionClearOfSelector_data();
  void typeCaptionClearOfSelector();
  void startWithoutUsableLog_data();
  void startWithoutUsableLog();
  void startTwiceAppendsTwoEqualReports();
  void openingKeepsReportsAndResetsGauge();
  void cancelledOpenChangesNothing();
  void clearAllThenStartAnalysesAgain();
  void saveReportWritesPaneWithCrLf();
  void saveReportWithoutData_data();
  void saveReportWithoutData();
  void saveReportToUncreatableFile();
  void exportStopsEarly_data();
  void exportStopsEarly();
  void exportWritesWhatEngineWrites_data();
  void exportWritesWhatEngineWrites();
  void exportKeepsCancelledOptions();
  void notesShowBelowTheResults();
  void exportOntoLogFileTouchesNothing_data();
  void exportOntoLogFileTouchesNothing();
  void saveDialogRefusesBeforeReplacing_data();
  void saveDialogRefusesBeforeReplacing();
  void exportOfDeletedLog();
  void gaugeFollowsProgress_data();
  void gaugeFollowsProgress();
  void inputDuringRunIsDropped();
  void closeDuringRunEndsProgramAfterIt();
  void gaugeFillsItsShare_data();
  void gaugeFillsItsShare();
  void droppedFilesOpenInOrder();
  void longDroppedPathArrivesWhole();
  void labelKeepsFileNameInView_data();
  void labelKeepsFileNameInView();
  void copyAllCopiesPaneText();
  void paneSelectsCopiesAndScrolls();
  void documentationOpensGuideInProgramFolder_data();
  void documentationOpensGuideInProgramFolder();
  void aboutShowsVersion();
  void largestReportFillsPaneLineForLine();

 private:
  // Writes a log of the given name into the temporary folder and returns its full path.
  QString LogWithFrames(const QString& name, int frames);
  // Builds the roughly 20 MB log used by the tests that act halfway through a run.
  QString LargeLog();
  // Hands the paths to the window as a drop, the way a file manager would.
  void Drop(const QStringList& paths);
  QString PaneText() const { return form->Memo1->Text(); }

  // The temporary folder that holds every file a test writes; removing it removes them all.
  std::unique_ptr<QTemporaryDir> dir;
  // Records every dialog, message and question the window shows, and answers them from what the
  // test queued beforehand.
  std::unique_ptr<ScriptedDialogs> dialogs;
  std::unique_ptr<TForm1> form;
  // Set by init to the export dialog, so tests can read its settings after a run. The test never
  // deletes it itself.
  TDEXP* dexp = nullptr;
};

void MainWindowTest::init() {
  // The folder is checked first, so a failure to create it stops the test before any file is
  // written.
  dir = std::make_unique<QTemporaryDir>();
  QVERIFY(dir->isValid());
  dialogs = std::make_unique<ScriptedDialogs>();
  // The window is built over the scripted dialogs, so it must not outlive them; cleanup keeps that
  // order.
  form = std::make_unique<TForm1>(*dialogs);
  // The export dialog is created with the window passed to it and is then attached. Export tests
  // find it in shownDialogs under the name "DEXP".
  dexp = new TDEXP(form.get());
  form->AttachExportDialog(*dexp);
}

void MainWindowTest::cleanup() {
  // The window goes before the dialogs it was built on, and the folder goes last, after everything
  // that used its files.
  form.reset();
  dialogs.reset();
  dir.reset();
}

QString MainWindowTest::LogWithFrames(const QString& name, int frames) {
  // The leading "noise" bytes stand in front of the first frame, so the analysed log never starts
  // on a frame.
  QByteArray log("noise");
  // The address word cycles through three values. With frames = 5 this gives 0x40, 0x41, 0x42,
  // 0x40, 0x41.
  for (int i = 0; i < frames; ++i) log += PiFrame(std::uint16_t(0x0040 + i % 3));
  const QString path = dir->filePath(name);
  WriteFile(path, log);
  return path;
}

// Each path becomes a file URL in one QMimeData.
void MainWindowTest::Drop(const QStringList& paths) {
  QList<QUrl> urls;
  for (const QString& path : paths) urls.append(QUrl::fromLocalFile(path));
  QMimeData data;
  data.setUrls(urls);
  // As the desktop does it: the window must take the drag before it gets the drop.
  QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  // Sent synchronously, so the acceptance check below sees the window's answer at once.
  QCoreApplication::sendEvent(form.get(), &enter);
  QVERIFY(enter.isAccepted());
  QDropEvent drop(QPointF(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  // The drop is only sent after the drag was taken; tests then read the label and pane right after
  // this returns.
  QCoreApplication::sendEvent(form.get(), &drop);
}

// Checks the untouched window: title, size, empty label, the selector with Autodetect among its
// three entries, a gauge at 0, a pane that ignores typing, and the menu layout.
void MainWindowTest::startsEmptyWithItsMenu() {
  QCOMPARE(form->windowTitle(), QStringLiteral("Corvanel"));
  QCOMPARE(form->size(), QSize(800, 560));
  QCOMPARE(form->Label1->text(), QString());
  QCOMPARE(form->CBFTYP->currentText(), QStringLiteral("Autodetect"));
  QCOMPARE(form->CBFTYP->count(), 3);
  QCOMPARE(form->Gauge1->value(), 0);
  // The pane is read-only, so the typed text must leave it empty.
  QTest::keyClicks(form->Memo1, QStringLiteral("typed"));  // read-only
  QCOMPARE(PaneText(), QString());
  // Tests elsewhere build paths by appending a file name to ProgramFolder, which relies on this
  // trailing slash.
  QVERIFY(form->ProgramFolder.endsWith(QLatin1Char('/')));
  QStringList menu;
  // Flattens the menu bar into one list. Each title, with its & mnemonics removed, gets a trailing
  // colon, followed by its items; a separator shows as "-".
  for (QAction* top : form->menuBar()->actions()) {
    menu.append(top->text().remove(QLatin1Char('&')) + ':');
    for (QAction* item : top->menu()->actions()) {
      menu.append(item->isSeparator() ? QStringLiteral("-") : item->text().remove('&'));
      // Every item other than a separator must carry an icon; a failure names the item's
      // objectName.
      QVERIFY2(item->isSeparator() || !item->icon().isNull(), qPrintable(item->objectName()));
    }
  }
  QCOMPARE(menu,
           QStringList({"File:", "Open UECP Log File...", "-", "Export...", "-", "Save Report...",
                        "-", "Exit", "Edit:", "Copy All", "Clear All", "Analysis:", "Start!",
                        "Problems...", "Links...", "Help:", "Documentation", "-", "About..."}));
}

// One row per font size, from small to large.
void MainWindowTest::typeCaptionClearOfSelector_data() {
  QTest::addColumn<int>("points");
  for (const int points : {8, 11, 12, 16}) QTest::addRow("%d pt", points) << points;
}

void MainWindowTest::typeCaptionClearOfSelector() {
  // The caption " Type" stands whole at the panel's left, before the selector, whatever
  // the font.
  QFETCH(int, points);
  // The font is set before show, so the first layout is already computed with it.
  QFont font = form->font();
  font.setPointSize(points);
  form->setFont(font);
  form->show();
  QVERIFY(QTest::qWaitForWindowExposed(form.get()));
  // The caption's width is measured with the panel's own font metrics. It must end at or before
  // the selector's left edge, or the caption would be covered.
  const int caption = form->Panel1->fontMetrics().horizontalAdvance(QStringLiteral(" Type"));
  QVERIFY2(caption <= form->CBFTYP->x(), qPrintable(QString::number(form->CBFTYP->x())));
  // The selector must also be at least as wide as its size hint, and the panel must stay inside
  // the group box.
  QVERIFY(form->CBFTYP->width() >= form->CBFTYP->sizeHint().width());
  QVERIFY(form->Panel1->geometry().right() <= form->GroupBox1->contentsRect().right());
}

void MainWindowTest::startWithoutUsableLog_data() {
  // An empty name opens nothing, so Start finds no log file at all.
  QTest::addColumn<QString>("opened");  // relative to the temporary folder; "" opens nothing
  QTest::addColumn<bool>("drop");
  QTest::addColumn<QString>("message");
  QTest::newRow("nothing opened") << "" << false << "No log file opened.";
  QTest::newRow("missing file") << "missing.bin" << false << "Log file not exists.";
  // Dropping the temporary folder itself gives a path that exists but is no file, and it gets the
  // same message as a missing file.
  QTest::newRow("dropped folder") << "." << true << "Log file not exists.";
}

void MainWindowTest::startWithoutUsableLog() {
  QFETCH(QString, opened);
  QFETCH(bool, drop);
  QFETCH(QString, message);
  // Three ways into the same check: a drop, an open through the dialog, or nothing at all.
  if (drop) {
    Drop({dir->path()});
  } else if (!opened.isEmpty()) {
    dialogs->setNextFileName(dir->filePath(opened));
    form->OpenUECPBinaryFile1->trigger();
  }
  // Start must stop at exactly one error box and leave the gauge at 0 and the pane empty.
  form->Start1->trigger();
  QCOMPARE(dialogs->messages.size(), 1);
  QCOMPARE(dialogs->messages[0].title, QStringLiteral("Error"));
  QVERIFY(dialogs->messages[0].icon == MessageIcon::Error);
  QCOMPARE(dialogs->messages[0].text, message);
  QCOMPARE(form->Gauge1->value(), 0);
  QCOMPARE(PaneText(), QString());
}

void MainWindowTest::startTwiceAppendsTwoEqualReports() {
  const QString log = LogWithFrames("two.bin", 5);
  form->OpenFile(log);
  form->Start1->trigger();
  form->Start1->trigger();
  // RunEngine gives the report that the engine writes for this log, independent of the window. The
  // pane is expected to hold it twice, not replaced.
  const QStringList report = Lines(RunEngine(log).lines);
  QVERIFY(report.size() > 20);
  // A report opens with an empty line; the saved-report test relies on this as well.
  QCOMPARE(report.first(), QString());
  QVERIFY(report.contains(QStringLiteral("2.1  Total frames analysed: 5")));
  QCOMPARE(form->Memo1->Lines(), report + report);
  // After a completed run the gauge stands at 100.
  QCOMPARE(form->Gauge1->value(), 100);
  QVERIFY(dialogs->messages.isEmpty());
}

void MainWindowTest::openingKeepsReportsAndResetsGauge() {
  form->OpenFile(LogWithFrames("first.bin", 1));
  // The report is taken after Button1Click, so the check below can show that opening another file
  // keeps it.
  form->Button1Click();
  const QString report = PaneText();
  dialogs->setNextFileName(dir->filePath("second.bin"));
  form->OpenUECPBinaryFile1->trigger();
  // second.bin was never written, yet the label takes its path; only the gauge is reset to 0.
  QCOMPARE(form->Label1->text(), dir->filePath("second.bin"));
  QCOMPARE(form->Gauge1->value(), 0);
  QCOMPARE(PaneText(), report);
}

void MainWindowTest::cancelledOpenChangesNothing() {
  const QString log = LogWithFrames("kept.bin", 1);
  form->OpenFile(log);
  form->Button1Click();
  const QString report = PaneText();
  // An empty file name makes the scripted open dialog cancel.
  dialogs->setNextFileName(QString());
  form->OpenUECPBinaryFile1->trigger();
  // Only the open dialog came; the label, the gauge at 100 from the run and the pane all stay as
  // they were.
  QCOMPARE(dialogs->shownDialogs, QStringList({"OpenDialog1"}));
  QCOMPARE(form->Label1->text(), log);
  QCOMPARE(form->Gauge1->value(), 100);
  QCOMPARE(PaneText(), report);
}

void MainWindowTest::clearAllThenStartAnalysesAgain() {
  const QString log = LogWithFrames("again.bin", 2);
  form->OpenFile(log);
  form->Start1->trigger();
  // Clear All empties the pane and resets the gauge but keeps the opened log.
  form->ClearAll1->trigger();
  QCOMPARE(PaneText(), QString());
  QCOMPARE(form->Gauge1->value(), 0);
  QCOMPARE(form->Label1->text(), log);
  form->Start1->trigger();
  // The second Start gives a single report, because the pane was emptied in between.
  QCOMPARE(form->Memo1->Lines(), Lines(RunEngine(log).lines));
}

void MainWindowTest::saveReportWritesPaneWithCrLf() {
  form->OpenFile(LogWithFrames("saved.bin", 3));
  form->Start1->trigger();
  const QString report = dir->filePath("report.txt");
  dialogs->setNextFileName(report);
  form->SaveReport1->trigger();
  const QByteArray saved = ReadFile(report);
  // The report's first line is empty, so the file must begin with a bare CR LF.
  QVERIFY(saved.startsWith("\r\n"));
  // Every pane line is written with CR LF, including the last one.
  QCOMPARE(saved, CrLfText(form->Memo1->Lines()));
  QCOMPARE(dialogs->shownDialogs, QStringList({"SaveDialog1"}));
  QVERIFY(dialogs->messages.isEmpty());
}

void MainWindowTest::saveReportWithoutData_data() {
  QTest::addColumn<bool>("clearFirst");
  // A fresh window with nothing ever run.
  QTest::newRow("right after start") << false;
  QTest::newRow("after Clear All") << true;
}

void MainWindowTest::saveReportWithoutData() {
  QFETCH(bool, clearFirst);
  if (clearFirst) {
    form->OpenFile(LogWithFrames("cleared.bin", 1));
    form->Start1->trigger();
    form->ClearAll1->trigger();
  }
  // With an empty pane, Save Report shows the error without opening the save dialog.
  form->SaveReport1->trigger();
  QCOMPARE(dialogs->messageTexts(), QStringList({"No data to save."}));
  QCOMPARE(dialogs->messages[0].title, QStringLiteral("Error"));
  QVERIFY(dialogs->shownDialogs.isEmpty());
}

void MainWindowTest::saveReportToUncreatableFile() {
  form->OpenFile(LogWithFrames("log.bin", 1));
  form->Start1->trigger();
  const QString before = PaneText();
  // The folder does not exist, so the file cannot be created.
  const QString report = dir->filePath("no-such-folder/report.txt");
  dialogs->setNextFileName(report);
  form->SaveReport1->trigger();
  QCOMPARE(dialogs->messages.size(), 1);
  // Unlike the other error boxes, this one is titled with the program's name rather than "Error".
  QCOMPARE(dialogs->messages[0].title, QStringLiteral("Corvanel"));
  QVERIFY(dialogs->messages[0].icon == MessageIcon::Error);
  QCOMPARE(dialogs->messages[0].text, QStringLiteral("Cannot create file ") + report + '.');
  QCOMPARE(PaneText(), before);
  QVERIFY(!QFile::exists(report));
}

void MainWindowTest::exportStopsEarly_data() {
  QTest::addColumn<bool>("logOpened");
  QTest::addColumn<int>("dialogAnswer");
  // The save-dialog answer is relative to the temporary folder.
  QTest::addColumn<QString>("saveAnswer");  // "" cancels the save dialog
  QTest::addColumn<QStringList>("shown");
  QTest::addColumn<QStringList>("messages");
  // Without a log, the export stops at a message before any dialog opens.
  QTest::newRow("no log file") << false << int(QDialog::Accepted) << "out.txt" << QStringList()
                               << QStringList({"No log file opened."});
  // Rejecting the options dialog stops the export before the save dialog.
  QTest::newRow("options cancelled")
      << true << int(QDialog::Rejected) << "out.txt" << QStringList({"DEXP"}) << QStringList();
  // Cancelling the file choice stops it after both dialogs.
  QTest::newRow("file choice cancelled") << true << int(QDialog::Accepted) << ""
                                         << QStringList({"DEXP", "SaveDialog1"}) << QStringList();
}

void MainWindowTest::exportStopsEarly() {
  QFETCH(bool, logOpened);
  QFETCH(int, dialogAnswer);
  QFETCH(QString, saveAnswer);
  QFETCH(QStringList, shown);
  QFETCH(QStringList, messages);
  if (logOpened) form->OpenFile(LogWithFrames("log.bin", 2));
  dialogs->setNextAnswer(dialogAnswer);
  dialogs->setNextFileName(saveAnswer.isEmpty() ? QString() : dir->filePath(saveAnswer));
  form->ExportUECPFrames1->trigger();
  QCOMPARE(dialogs->shownDialogs, shown);
  QCOMPARE(dialogs->messageTexts(), messages);
  // Whichever way it stops, the folder must hold only the log (or nothing), so no export file was
  // started.
  QCOMPARE(QDir(dir->path()).entryList(QDir::Files),
           QStringList(logOpened ? QStringList{"log.bin"} : QStringList{}));
  QCOMPARE(form->Gauge1->value(), 0);
}

void MainWindowTest::exportWritesWhatEngineWrites_data() {
  // The objectName of the radio button clicked in the export dialog, and the engine mode number
  // that must give the same file.
  QTest::addColumn<QString>("type");
  QTest::addColumn<int>("mode");
  QTest::newRow("keep stuffing") << "RBEXPKeepStuffing" << 1;
  QTest::newRow("remove stuffing") << "RBEXPRemoveStuffing" << 2;
  QTest::newRow("outside data") << "RBEXPOutsideData" << 3;
}

void MainWindowTest::exportWritesWhatEngineWrites() {
  QFETCH(QString, type);
  QFETCH(int, mode);
  // Address word 00FE is stuffed, so the two frame kinds differ.
  QByteArray log = "before" + PiFrame(0x00FE) + "between" + PiFrame(0x0041) + "after";
  const QString path = dir->filePath("log.bin");
  WriteFile(path, log);
  form->OpenFile(path);
  // The callback runs on the shown dialog before the queued answer is given, so the row's button
  // is chosen first.
  dialogs->setNextAnswer(QDialog::Accepted, [&type](QDialog& shown) {
    shown.findChild<QRadioButton*>(type)->click();
  });
  const QString exported = dir->filePath("export.txt");
  dialogs->setNextFileName(exported);
  form->ExportUECPFrames1->trigger();
  const QString expected = dir->filePath("expected.txt");
  // The engine writes the expected file by itself with the row's mode. It must report no errors
  // and write something, or the byte comparison below would prove nothing.
  QVERIFY(RunEngine(path, mode, expected).errors.empty());
  QVERIFY(!ReadFile(expected).isEmpty());
  QCOMPARE(ReadFile(exported), ReadFile(expected));
  // An export writes nothing to the pane, but its run still takes the gauge to 100.
  QCOMPARE(PaneText(), QString());
  QCOMPARE(form->Gauge1->value(), 100);
  QVERIFY(dialogs->messages.isEmpty());
}

// A result that is probably not what was meant gets a note below the results; the pane
// and the export file stay as they are, and the next ordinary run clears the note.
void MainWindowTest::notesShowBelowTheResults() {
  form->OpenFile(LogWithFrames("log.bin", 3));
  dialogs->setNextAnswer(QDialog::Accepted, [](QDialog& shown) {
    shown.findChild<QRadioButton*>("RBEXPRemoveStuffing")->click();
    // The address filter is switched on with the text "41", and the note must then say it selects
    // no frame.
    shown.findChild<QCheckBox*>("CBEADR")->setChecked(true);
    shown.findChild<QLineEdit*>("EEADR")->setText(QStringLiteral("41"));
  });
  dialogs->setNextFileName(dir->filePath("export.txt"));
  form->ExportUECPFrames1->trigger();
  // The export file is still written, but it is empty.
  QCOMPARE(ReadFile(dir->filePath("export.txt")), QByteArray());
  QCOMPARE(PaneText(), QString());
  QVERIFY(dialogs->messages.isEmpty());
  // The notes are a separate widget: shown below the results, two lines joined by a line break.
  QVERIFY(!form->RunNotes1->isHidden());
  const QStringList notes = form->RunNotes1->text().split('\n');
  QCOMPARE(notes.size(), 2);
  QVERIFY2(notes[0].startsWith(QStringLiteral("The address filter \"41\" selects no frame")),
           qPrintable(notes[0]));
  // The three good frames of this log were all left out by the filters, so 0 were written.
  QCOMPARE(notes[1], QStringLiteral("The export wrote 0 frames. The filters left out 3 of the 3 "
                                    "good frames."));

  // An ordinary Start run afterwards both hides the notes and empties their text.
  form->Start1->trigger();
  QVERIFY(PaneText().contains(QStringLiteral("2.1  Total frames analysed: 3")));
  QVERIFY(form->RunNotes1->isHidden());
  QCOMPARE(form->RunNotes1->text(), QString());
}

void MainWindowTest::exportKeepsCancelledOptions() {
  form->OpenFile(LogWithFrames("log.bin", 1));
  // The options are changed and then the dialog is rejected; the checks below show the changes are
  // kept anyway.
  dialogs->setNextAnswer(QDialog::Rejected, [](QDialog& shown) {
    shown.findChild<QRadioButton*>("RBEXPOutsideData")->click();
    shown.findChild<QLineEdit*>("EEADR")->setText(QStringLiteral("0041"));
  });
  form->ExportUECPFrames1->trigger();
  // Index 2 is the third export kind, the outside-data button clicked above.
  QCOMPARE(dexp->ExportTypeIndex(), 2);
  // The address filter counts as on, with the text typed, although the test never ticked CBEADR
  // here.
  QVERIFY(dexp->Settings().FilterAddress);
  QCOMPARE(dexp->Settings().AddressText, std::string("0041"));
  // Choosing the outside-data kind leaves CBEID disabled.
  QVERIFY(!dexp->CBEID->isEnabled());
}

void MainWindowTest::exportOntoLogFileTouchesNothing_data() {
  QTest::addColumn<bool>("typed");
  QTest::newRow("typed into the save dialog") << true;
  QTest::newRow("chosen past the dialog's check") << false;
}

void MainWindowTest::exportOntoLogFileTouchesNothing() {
  // The save dialog refuses the log before it asks whether to replace it; the run refuses
  // it too, should it get there.
  QFETCH(bool, typed);
  const QString log = LogWithFrames("log.bin", 2);
  const QByteArray content = ReadFile(log);
  form->OpenFile(log);
  dialogs->setNextAnswer(QDialog::Accepted);
  // The scripted dialogs would answer yes to a replace question; the empty questions list below
  // proves none was asked.
  dialogs->setNextReply(true);
  if (typed) {
    // typeNextFileName goes through the save dialog's own check, while setNextFileName hands the
    // name over as if chosen past it.
    dialogs->typeNextFileName(log);
  } else {
    dialogs->setNextFileName(log);
  }
  form->ExportUECPFrames1->trigger();
  QCOMPARE(dialogs->messageTexts(), QStringList({"The export file cannot be the log file."}));
  QCOMPARE(dialogs->questions, QStringList());
  // The log's bytes are compared with what was read before the export, so any write to it fails
  // the test.
  QCOMPARE(ReadFile(log), content);
  QCOMPARE(PaneText(), QString());
}

void MainWindowTest::saveDialogRefusesBeforeReplacing_data() {
  QTest::addColumn<bool>("exporting");   // Export, else Save Report
  // "old.txt" is written by the test with the content "old"; "new" has no extension.
  QTest::addColumn<QString>("typed");    // relative to the temporary folder; "log.bin" is the log
  QTest::addColumn<bool>("replace");     // the answer to a question to replace a file
  QTest::addColumn<QString>("message");  // "%1" is the temporary folder
  QTest::addColumn<bool>("asked");       // whether the replace question came
  QTest::addColumn<bool>("written");
  const QString missing = QStringLiteral(
      "%1/no-such-folder\nThe folder does not exist.\nPlease check the folder name and try again.");
  // Onto the log: both commands refuse with their own message and never ask about replacing.
  QTest::newRow("export onto the log")
      << true << "log.bin" << true << "The export file cannot be the log file." << false << false;
  QTest::newRow("report onto the log")
      << false << "log.bin" << true << "The report file cannot be the log file." << false << false;
  // Into a missing folder: both give the same three-line message, naming the folder.
  QTest::newRow("export into a missing folder")
      << true << "no-such-folder/out.txt" << true << missing << false << false;
  QTest::newRow("report into a missing folder")
      << false << "no-such-folder/out.txt" << true << missing << false << false;
  // An existing file: the replace question comes; yes writes the file, and no keeps its old
  // content.
  QTest::newRow("export replacing a file") << true << "old.txt" << true << "" << true << true;
  QTest::newRow("report keeping a file") << false << "old.txt" << false << "" << true << false;
  // A new name: no question is asked, and the file is written under the name with .txt added.
  QTest::newRow("report into a new file") << false << "new" << false << "" << false << true;
}

void MainWindowTest::saveDialogRefusesBeforeReplacing() {
  QFETCH(bool, exporting);
  QFETCH(QString, typed);
  QFETCH(bool, replace);
  QFETCH(QString, message);
  QFETCH(bool, asked);
  QFETCH(bool, written);
  const QString log = LogWithFrames("log.bin", 2);
  const QByteArray logContent = ReadFile(log);
  // old.txt exists in every row, so only the rows that type it meet the replace question.
  WriteFile(dir->filePath("old.txt"), "old");
  form->OpenFile(log);
  form->Start1->trigger();
  const QString pane = PaneText();
  const QString target = dir->filePath(typed);
  // Read before the command, so that "written" is decided by a change in content; for "new" this
  // reads a file that does not exist.
  const QByteArray before = ReadFile(target);
  dialogs->setNextAnswer(QDialog::Accepted);
  dialogs->typeNextFileName(target);
  dialogs->setNextReply(replace);
  (exporting ? form->ExportUECPFrames1 : form->SaveReport1)->trigger();

  // The message is expected only when the row names one, with %1 replaced by the temporary folder.
  const QStringList messages =
      message.isEmpty() ? QStringList() : QStringList({message.arg(dir->path())});
  QCOMPARE(dialogs->messageTexts(), messages);
  // The question names only the file name, not its folder.
  const QString question =
      QFileInfo(target).fileName() + QStringLiteral(" already exists.\nDo you want to replace it?");
  QCOMPARE(dialogs->questions, asked ? QStringList({question}) : QStringList());
  // A name without an extension gets .txt.
  const QString saved = QFileInfo(target).suffix().isEmpty() ? target + ".txt" : target;
  // For the "new" row, this compares new.txt with the content read from "new", the name without
  // the extension.
  QCOMPARE(ReadFile(saved) != before, written);
  QCOMPARE(ReadFile(log), logContent);
  QCOMPARE(PaneText(), pane);
}

void MainWindowTest::exportOfDeletedLog() {
  const QString log = LogWithFrames("gone.bin", 1);
  form->OpenFile(log);
  // The log is deleted after it was opened, so only the run itself can notice.
  QVERIFY(QFile::remove(log));
  dialogs->setNextAnswer(QDialog::Accepted);
  dialogs->setNextFileName(dir->filePath("export.txt"));
  form->ExportUECPFrames1->trigger();
  // Both dialogs are still shown before the missing log is reported, and no export file is
  // created.
  QCOMPARE(dialogs->shownDialogs, QStringList({"DEXP", "SaveDialog1"}));
  QCOMPARE(dialogs->messageTexts(), QStringList({"Log file not exists."}));
  QVERIFY(!QFile::exists(dir->filePath("export.txt")));
}

void MainWindowTest::gaugeFollowsProgress_data() {
  QTest::addColumn<int>("size");
  QTest::addColumn<QList<int>>("positions");
  // forty holds 1 to 40 and hundred holds 1 to 100, the gauge positions expected for each size.
  QList<int> forty, hundred;
  for (int i = 1; i <= 40; ++i) forty.append(i);
  for (int i = 1; i <= 100; ++i) hundred.append(i);
  // An empty log moves the gauge straight to 100. A 40-byte log steps through 1 to 40 before
  // jumping to 100, and both larger sizes step through every percent once.
  QTest::newRow("empty") << 0 << QList<int>({100});
  QTest::newRow("40 bytes") << 40 << (forty + QList<int>({100}));
  QTest::newRow("150 bytes") << 150 << hundred;
  QTest::newRow("1000 bytes") << 1000 << hundred;
}

void MainWindowTest::gaugeFollowsProgress() {
  QFETCH(int, size);
  QFETCH(QList<int>, positions);
  const QString log = dir->filePath("sized.bin");
  WriteFile(log, QByteArray(size, 'x'));
  form->OpenFile(log);
  QList<int> shown;
  // Connected after OpenFile, so only the run's positions are recorded. A setting of 0 onto 0
  // would not show, because valueChanged only fires on a change.
  connect(form->Gauge1, &QProgressBar::valueChanged, this,
          [&shown](int value) { shown.append(value); });
  form->Start1->trigger();
  QCOMPARE(shown, positions);
}

QString MainWindowTest::LargeLog() {
  // Some 20 MB, so that the run takes its time over many turns of the event loop.
  QByteArray block;
  // One block holds 4096 frames, cycling through the three address words.
  for (int i = 0; i < 4096; ++i) block += PiFrame(std::uint16_t(0x0040 + i % 3));
  const QString path = dir->filePath("large.bin");
  // The block is repeated the whole number of times that fits into 20 MiB, so the file is at most
  // that size.
  WriteFile(path, block.repeated(20 * 1024 * 1024 / block.size()));
  return path;
}

void MainWindowTest::inputDuringRunIsDropped() {
  // Halfway through a run the user clicks Analysis and types S for Start!, and turns the
  // wheel over the log type selector: none of it is carried out, during the run or after
  // it.
  const QString log = LargeLog();
  form->show();
  QVERIFY(QTest::qWaitForWindowActive(form.get()));
  form->OpenFile(log);
  QList<int> shown;
  // When the gauge reaches 50, the handler posts the user's input to the window's platform window.
  // It is then queued behind the run, not sent at once.
  connect(form->Gauge1, &QProgressBar::valueChanged, this, [this, &shown](int value) {
    shown.append(value);
    if (value != 50) return;
    QWindow* window = form->windowHandle();
    // Maps the centre of a widget's area into the form's coordinates, where the posted events are
    // aimed.
    const auto at = [this](QWidget* widget, const QRect& area) {
      return QPointF(widget->mapTo(form.get(), area.center()));
    };
    const QPointF menu =
        at(form->menuBar(), form->menuBar()->actionGeometry(form->Analysis1->menuAction()));
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
      // The press carries the left button in its button state and the release carries none, as a
      // real click does.
      QCoreApplication::postEvent(
          window, new QMouseEvent(type, menu, form->mapToGlobal(menu), Qt::LeftButton,
                                  type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                                  Qt::NoModifier));
    }
    for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
      // The S key, pressed and released.
      QCoreApplication::postEvent(window, new QKeyEvent(type, Qt::Key_S, Qt::NoModifier, "s"));
    }
    const QPointF selector = at(form->CBFTYP, form->CBFTYP->rect());
    // One wheel notch downwards (-120) over the selector; had it been carried out, the selector's
    // index would have changed.
    QCoreApplication::postEvent(
        window, new QWheelEvent(selector, form->mapToGlobal(selector), QPoint(), QPoint(0, -120),
                                Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false));
  });
  form->Start1->trigger();
  // Any input still queued after the run would be handled during this wait, so the checks below
  // cover "after it" too.
  QTest::qWait(200);  // what was queued would be carried out now

  QList<int> percents;
  for (int i = 1; i <= 100; ++i) percents.append(i);
  // Each percent came exactly once, so no second run was started by the typed S.
  QCOMPARE(shown, percents);
  QCOMPARE(form->Memo1->Lines(), Lines(RunEngine(log).lines));
  // The selector's index must still be 0, the popup menu must not be open, and no message may have
  // come.
  QCOMPARE(form->CBFTYP->currentIndex(), 0);
  QVERIFY(!QApplication::activePopupWidget());
  QVERIFY(dialogs->messages.isEmpty());
}

void MainWindowTest::closeDuringRunEndsProgramAfterIt() {
  // Closing the window during a run does not cut the run short: the window closes when
  // the run has ended and shown all it had to show.
  const QString log = LargeLog();
  // Keeps the test application running when the window closes; it is restored right after the run.
  QApplication::setQuitOnLastWindowClosed(false);
  form->show();
  QVERIFY(QTest::qWaitForWindowExposed(form.get()));
  form->OpenFile(log);
  bool openAfterClose = false;
  connect(form->Gauge1, &QProgressBar::valueChanged, this, [this, &openAfterClose](int value) {
    if (value != 50) return;
    form->close();
    // Read right after close(), while the run is still going: the window must still be visible
    // then.
    openAfterClose = form->isVisible();
  });
  form->Start1->trigger();
  QApplication::setQuitOnLastWindowClosed(true);
  QVERIFY(openAfterClose);
  // After the run the window is closed, and the gauge and pane hold the whole run.
  QVERIFY(!form->isVisible());
  QCOMPARE(form->Gauge1->value(), 100);
  QCOMPARE(form->Memo1->Lines(), Lines(RunEngine(log).lines));
}

void MainWindowTest::gaugeFillsItsShare_data() {
  QTest::addColumn<int>("value");
  QTest::newRow("empty") << 0;
  QTest::newRow("under half") << 45;
  QTest::newRow("over half") << 80;
  QTest::newRow("full") << 100;
}

void MainWindowTest::gaugeFillsItsShare() {
  // The gauge draws itself without a border: filled in the highlight colour from the left
  // edge to its share of the width, the button-face colour after it. Looked at along its
  // top and bottom rows, clear of the percentage in the middle.
  QFETCH(int, value);
  form->Gauge1->setValue(value);
  const QImage image = form->Gauge1->grab().toImage();
  // The fill ends at this column. For example, a 200-pixel-wide image at 45 gives 90, so columns 0
  // to 89 are expected in the highlight colour.
  const int edge = image.width() * value / 100;
  const QColor filled = form->Gauge1->palette().color(QPalette::Highlight);
  const QColor face = form->Gauge1->palette().color(QPalette::Button);
  for (const int y : {0, image.height() - 1}) {
    for (int x = 0; x < image.width(); ++x) {
      // For a partly filled gauge, the columns within one pixel of the edge are not checked. At 0
      // and 100 every column is.
      if (std::abs(x - edge) <= 1 && value > 0 && value < 100) continue;
      // Only the top and bottom rows are read, clear of the centred percentage text.
      const QColor expected = x < edge ? filled : face;
      QCOMPARE(image.pixelColor(x, y).rgb(), expected.rgb());
    }
  }
  // The text is the value followed by a percent sign, for example "45%".
  QCOMPARE(form->Gauge1->text(), QString::number(value) + QLatin1Char('%'));
}

void MainWindowTest::droppedFilesOpenInOrder() {
  const QString a = LogWithFrames("a.bin", 1);
  const QString b = LogWithFrames("b.bin", 1);
  const QString c = LogWithFrames("c.bin", 1);
  form->OpenFile(a);
  form->Start1->trigger();
  const QString report = PaneText();
  // The window opens each dropped file in turn, so the last one, c, ends up in the label.
  Drop({a, b, c});
  QCOMPARE(form->Label1->text(), c);
  // As with opening through the dialog, the drop resets the gauge and keeps the pane's report.
  QCOMPARE(form->Gauge1->value(), 0);
  QCOMPARE(PaneText(), report);
  QVERIFY(dialogs->messages.isEmpty());
}

void MainWindowTest::longDroppedPathArrivesWhole() {
  QString folder = dir->path();
  while (folder.size() < 300) folder += QStringLiteral("/a-rather-long-folder-name-for-testing");
  QVERIFY(QDir().mkpath(folder));
  const QString log = folder + QStringLiteral("/log.bin");
  WriteFile(log, PiFrame(0x0041));
  // The path is checked to be longer than 254 characters before it is dropped.
  QVERIFY(log.size() > 254);
  Drop({log});
  QCOMPARE(form->Label1->text(), log);
  form->Start1->trigger();
  QVERIFY(dialogs->messages.isEmpty());
  // The report's header names the whole path, so the label handed it on without cutting it.
  QVERIFY(PaneText().contains(QStringLiteral("*** Results for file ") + log + " ***"));
}

void MainWindowTest::labelKeepsFileNameInView_data() {
  QTest::addColumn<QString>("path");
  QTest::addColumn<QString>("begins");  // the shown text's start and end
  QTest::addColumn<QString>("ends");
  const QString ellipsis(QChar(0x2026));
  const QString name = QStringLiteral("encoder-traffic.bin");
  // The same folder pair is repeated 30 times, far wider than the label.
  const QString folders = QStringLiteral("/srv/captures").repeated(30);
  const QString longName = QStringLiteral("monday-").repeated(40) + QStringLiteral("end.bin");
  QTest::newRow("fits") << "/srv/captures/" + name << "/srv/captures/" + name
                        << "/srv/captures/" + name;
  QTest::newRow("long folders") << folders + '/' + name << "/srv/" << '/' + name;
  // A file name too long on its own shows an ellipsis first and keeps its end.
  QTest::newRow("long file name") << "/srv/" + longName << ellipsis << "monday-end.bin";
}

void MainWindowTest::labelKeepsFileNameInView() {
  // A path wider than the label loses folders in its middle, not the file name at its
  // end; the tooltip and the text that a run reads hold it whole.
  QFETCH(QString, path);
  QFETCH(QString, begins);
  QFETCH(QString, ends);
  form->show();
  QVERIFY(QTest::qWaitForWindowExposed(form.get()));
  form->OpenFile(path);
  // ShownText is what the label draws; text() and the tooltip keep the whole path.
  const QString shown = form->Label1->ShownText();
  QVERIFY2(shown.startsWith(begins) && shown.endsWith(ends), qPrintable(shown));
  // Whether the path fits is measured with the label's own font, so the expected outcome follows
  // the window's actual width.
  const bool fits = form->Label1->fontMetrics().horizontalAdvance(path) <= form->Label1->width();
  QCOMPARE(shown == path, fits);
  QCOMPARE(shown.contains(QChar(0x2026)), !fits);
  // The shown text must fit the label's width in every case.
  QVERIFY(form->Label1->fontMetrics().horizontalAdvance(shown) <= form->Label1->width());
  QCOMPARE(form->Label1->toolTip(), path);
  QCOMPARE(form->Label1->text(), path);
}

void MainWindowTest::copyAllCopiesPaneText() {
  form->OpenFile(LogWithFrames("copied.bin", 1));
  form->Start1->trigger();
  const QString report = PaneText();
  form->CopyAll1->trigger();
  // Copy All puts the whole pane text on the clipboard without changing the pane or leaving a
  // selection in it.
  QCOMPARE(QGuiApplication::clipboard()->text(), report);
  QCOMPARE(PaneText(), report);
  QVERIFY(!form->Memo1->HasSelection());
}

void MainWindowTest::paneSelectsCopiesAndScrolls() {
  ReportPane* pane = form->Memo1;
  form->show();
  QVERIFY(QTest::qWaitForWindowExposed(form.get()));
  QStringList lines;
  for (int i = 0; i < 1000; ++i) {
    lines << QStringLiteral("line %1").arg(i);
    // Each line is appended on its own; ShowEnd then scrolls to the last one.
    pane->AppendLine(lines.back().toStdString());
  }
  pane->ShowEnd();
  QCOMPARE(pane->Lines(), lines);
  // The end is in view after an append, and the top can be scrolled back to.
  QScrollBar* bar = pane->verticalScrollBar();
  // With 1000 lines, the scroll range must exceed 900.
  QVERIFY(bar->maximum() > 900);
  QCOMPARE(bar->value(), bar->maximum());
  QTest::keyClick(pane, Qt::Key_Home, Qt::ControlModifier);
  QCOMPARE(bar->value(), 0);

  // A drag from the start of the first line in view to the second line selects across.
  const int row = pane->fontMetrics().lineSpacing();
  // Pressed at the start of the first line and released near the right edge of the second, so the
  // selection is exactly the first two lines.
  QTest::mousePress(pane->viewport(), Qt::LeftButton, {}, QPoint(1, row / 2));
  QTest::mouseMove(pane->viewport(), QPoint(pane->viewport()->width() - 2, row + row / 2));
  QTest::mouseRelease(pane->viewport(), Qt::LeftButton, {},
                      QPoint(pane->viewport()->width() - 2, row + row / 2));
  QCOMPARE(pane->SelectedText(), QStringLiteral("line 0\nline 1"));
  QTest::keyClick(pane, Qt::Key_C, Qt::ControlModifier);
  QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("line 0\nline 1"));

  // Ctrl+A selects the whole text; a plain click then removes the selection.
  QTest::keyClick(pane, Qt::Key_A, Qt::ControlModifier);
  QCOMPARE(pane->SelectedText(), pane->Text());
  QTest::mouseClick(pane->viewport(), Qt::LeftButton, {}, QPoint(1, row / 2));
  QVERIFY(!pane->HasSelection());

  // Clear All must empty the pane and bring its scroll range back to 0.
  form->ClearAll1->trigger();
  QCOMPARE(pane->LineCount(), 0);
  QCOMPARE(bar->maximum(), 0);
}

void MainWindowTest::documentationOpensGuideInProgramFolder_data() {
  QTest::addColumn<bool>("opens");  // whether the desktop has a program for the PDF
  QTest::newRow("the desktop opens the PDF") << true;
  QTest::newRow("the desktop cannot") << false;
}

void MainWindowTest::documentationOpensGuideInProgramFolder() {
  // Without a program for the PDF the program shows the guide itself, the same text that
  // the PDF is printed from.
  QFETCH(bool, opens);
  // Tells the scripted dialogs whether opening the PDF succeeds.
  dialogs->documentsOpen = opens;
  QCOMPARE(form->ProgramFolder, QCoreApplication::applicationDirPath() + '/');
  // The current folder is moved, so a guide path taken from it would no longer match the expected
  // one.
  QDir::setCurrent(dir->path());  // the program's folder does not follow the current folder
  form->Documentation1->trigger();
  // Triggered twice: the PDF is requested each time.
  form->Documentation1->trigger();
  const QUrl pdf =
      QUrl::fromLocalFile(QCoreApplication::applicationDirPath() + QStringLiteral("/corvanel.pdf"));
  QCOMPARE(dialogs->openedDocuments, QList<QUrl>({pdf, pdf}));
  QVERIFY(dialogs->messages.isEmpty());
  const QList<UserGuideWindow*> guides = form->findChildren<UserGuideWindow*>();
  // When the desktop cannot open the PDF, exactly one guide window exists after two triggers, so
  // the second trigger did not add another.
  QCOMPARE(guides.size(), opens ? 0 : 1);
  if (opens) return;
  QVERIFY(guides[0]->isVisible());
  QVERIFY(guides[0]->isWindow());
  QTextDocument source;
  // CORVANEL_USER_GUIDE names the Markdown source. Its plain text, as QTextDocument renders it,
  // must equal the guide window's text.
  source.setMarkdown(QString::fromUtf8(ReadFile(QStringLiteral(CORVANEL_USER_GUIDE))));
  QVERIFY(source.toPlainText().startsWith(QStringLiteral("Corvanel User Guide")));
  QCOMPARE(guides[0]->Text->toPlainText(), source.toPlainText());
}

void MainWindowTest::aboutShowsVersion() {
  form->About1->trigger();
  QCOMPARE(dialogs->messages.size(), 1);
  QVERIFY(dialogs->messages[0].icon == MessageIcon::Information);
  QCOMPARE(dialogs->messages[0].title, QStringLiteral("Information"));
  // Three lines: the program name followed by a space, "v. " with the version string, and the
  // developers' line.
  QCOMPARE(dialogs->messages[0].text.split('\n'),
           QStringList({"Corvanel ", QStringLiteral("v. ") + QLatin1String(corvanel::kVersion),
                        "Corvanel developers"}));
}

void MainWindowTest::largestReportFillsPaneLineForLine() {
  // Every address word and every element code once: the longest report there is.
  QByteArray log;
  // Every address word from 0 to 65535 appears once. Below 256 the frame is built by UecpFrame
  // with the address's low byte as its one data byte; above that, by PiFrame.
  for (int address = 0; address < 0x10000; ++address) {
    log += address < 256 ? UecpFrame(std::uint16_t(address), {std::uint8_t(address)})
                         : PiFrame(std::uint16_t(address));
  }
  const QString path = dir->filePath("largest.bin");
  WriteFile(path, log);
  form->OpenFile(path);
  QElapsedTimer timer;
  timer.start();
  form->Start1->trigger();
  // The run's duration is only logged, never compared, so a slow machine does not fail the test.
  qInfo("Start over %lld bytes with %d report lines took %lld ms", qint64(log.size()),
        form->Memo1->LineCount(), timer.elapsed());
  const QStringList report = Lines(RunEngine(path).lines);
  // 27 + 256 + 65536 gives 65819 lines, and the pane must hold every one of them in order.
  QCOMPARE(report.size(), 27 + 256 + 65536);
  QCOMPARE(form->Memo1->Lines(), report);
}

// QTEST_MAIN supplies main and the application object. The moc include is needed because
// MainWindowTest declares Q_OBJECT in this source file.
QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
