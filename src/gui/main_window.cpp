/*
 * Builds the main window's widgets, dialogs, actions and menus, and turns each menu command either
 * into a direct change of the window or into a run through RunLive. Analysis, export, problem
 * listing and link reading all go through RunLive, which refuses a second run while running_ is
 * set and turns a close asked during a run into a close after it. The window itself is the RunHost
 * that takes the gauge, the errors and the report lines. The current log path exists only as
 * Label1's text and the log type only as CBFTYP's index, and both are read when a command starts.
 * Export needs AttachExportDialog to have been called first.
 */
#include "gui/main_window.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QScopeGuard>
#include <QVBoxLayout>
#include <algorithm>

#include "gui/application_info.h"
#include "gui/export_dialog.h"
#include "gui/file_dialog.h"
#include "gui/links_window.h"
#include "gui/live_run.h"
#include "gui/local_text.h"
#include "gui/menu_icons.h"
#include "gui/named_widget.h"
#include "gui/path_label.h"
#include "gui/problem_store.h"
#include "gui/problems_window.h"
#include "gui/report_pane.h"
#include "gui/user_dialogs.h"
#include "gui/user_guide_window.h"
#include "io/file_system.h"
#include "io/report_file.h"
#include "run/link_health_reading.h"
#include "run/messages.h"
#include "run/notes.h"
#include "run/problem_listing.h"
#include "run/run.h"

namespace corvanel::gui {

namespace {

// Shown when Save Report is chosen while the pane holds no lines.
constexpr char kNoDataToSave[] = "No data to save.";
// The gauge's range; SetGauge clamps every position into it, so a run may pass any int.
constexpr int kGaugeMin = 0;
constexpr int kGaugeMax = 100;

// Changes a copy of the widget's font and sets it back, since a widget's font only changes through
// setFont.
void MakeBold(QWidget* widget) {
  QFont font = widget->font();
  font.setBold(true);
  widget->setFont(font);
}

// Passes everything on and notes whether an error was shown.
class FailureNote final : public RunHost {
 public:
  // Holds the host by reference, so it must not outlive it; Problems1Click makes one inside the
  // run and drops it when the run returns.
  explicit FailureNote(RunHost& host) : host_(host) {}
  void RepaintWindow() override { host_.RepaintWindow(); }
  void SetGauge(int position) override { host_.SetGauge(position); }
  void ShowError(const std::string& message) override {
    // Set before the message is passed on, so the flag is already true while the error box is
    // open.
    failed = true;
    host_.ShowError(message);
  }
  void AppendReportLine(const std::string& line) override { host_.AppendReportLine(line); }

  // Read by Problems1Click after ListProblems returns, to mark the listing incomplete when any
  // error was shown.
  bool failed = false;

 private:
  RunHost& host_;
};

// True when at least one dragged URL is a local file; false for an empty list, so drags of remote
// links or plain text are refused.
bool HasLocalFile(const QMimeData* data) {
  const QList<QUrl> urls = data->urls();
  return std::any_of(urls.begin(), urls.end(), [](const QUrl& url) { return url.isLocalFile(); });
}

}  // namespace

// CreateActions must come before CreateMenus, which adds the QAction pointers that CreateActions
// fills in; the dialogs need dialogs_, bound in the initialiser list.
TForm1::TForm1(UserDialogs& dialogs, QWidget* parent) : QMainWindow(parent), dialogs_(dialogs) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QString::fromLatin1(kApplicationTitle));
  resize(800, 560);
  CreateControls();
  CreateDialogs();
  CreateActions();
  CreateMenus();
  // Files dropped from the desktop become the current log file.
  setAcceptDrops(true);
  // Keeps exactly one trailing slash either way, so ProgramFolder plus a file name is a path; for
  // example "/usr/bin" becomes "/usr/bin/".
  const QString folder = QCoreApplication::applicationDirPath();
  ProgramFolder = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

// Stacks the file row, the progress row, the results box and the notes label in one column; the
// first two have a fixed height and the results box alone gets stretch.
void TForm1::CreateControls() {
  auto* central = MakeNamed<QWidget>(this, "Central");
  auto* column = new QVBoxLayout(central);
  column->setContentsMargins(4, 4, 4, 4);
  setCentralWidget(central);

  GroupBox1 = MakeNamed<QGroupBox>(central, "GroupBox1");
  GroupBox1->setTitle(QStringLiteral("Actual UECP Log File"));
  GroupBox1->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  auto* file_row = new QHBoxLayout(GroupBox1);
  Label1 = MakeNamed<PathLabel>(GroupBox1, "Label1");
  // A long path must not widen the window; it is elided instead.
  Label1->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  MakeBold(Label1);
  // Stretch 1 gives the path all the row's spare width, while Panel1 keeps its fixed size.
  file_row->addWidget(Label1, 1);

  // The selector's caption at its left; the layout gives the caption the room its font
  // needs.
  Panel1 = MakeNamed<QWidget>(GroupBox1, "Panel1");
  Panel1->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  auto* panel_row = new QHBoxLayout(Panel1);
  panel_row->setContentsMargins(0, 0, 0, 0);
  auto* caption = MakeNamed<QLabel>(Panel1, "Panel1Caption");
  caption->setText(QStringLiteral(" Type"));
  panel_row->addWidget(caption);
  CBFTYP = MakeNamed<QComboBox>(Panel1, "CBFTYP");
  CBFTYP->addItems(
      {QStringLiteral("Autodetect"), QStringLiteral("Text"), QStringLiteral("Binary")});
  // Every command casts this index straight to LogTypeSelection, so what each item means depends
  // on the item order here.
  CBFTYP->setCurrentIndex(0);
  // ClickFocus keeps the selector out of the Tab order while a click still focuses it.
  CBFTYP->setFocusPolicy(Qt::ClickFocus);
  CBFTYP->setMinimumWidth(81);
  panel_row->addWidget(CBFTYP);
  file_row->addWidget(Panel1);
  column->addWidget(GroupBox1);

  GroupBox2 = MakeNamed<QGroupBox>(central, "GroupBox2");
  GroupBox2->setTitle(QStringLiteral("Progress"));
  GroupBox2->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  auto* progress_row = new QHBoxLayout(GroupBox2);
  Gauge1 = MakeNamed<Gauge>(GroupBox2, "Gauge1");
  Gauge1->setRange(kGaugeMin, kGaugeMax);
  Gauge1->setValue(kGaugeMin);
  // %p% shows the percentage of the range, which with 0 to 100 is the value itself.
  Gauge1->setFormat(QStringLiteral("%p%"));
  Gauge1->setTextVisible(true);
  Gauge1->setAlignment(Qt::AlignCenter);
  QPalette gauge_colours = Gauge1->palette();
  gauge_colours.setColor(QPalette::Highlight, QColor(0, 0, 128));
  gauge_colours.setColor(QPalette::HighlightedText, Qt::white);
  Gauge1->setPalette(gauge_colours);
  MakeBold(Gauge1);
  progress_row->addWidget(Gauge1);
  column->addWidget(GroupBox2);

  GroupBox3 = MakeNamed<QGroupBox>(central, "GroupBox3");
  GroupBox3->setTitle(QStringLiteral("Results"));
  auto* results = new QVBoxLayout(GroupBox3);
  Memo1 = MakeNamed<ReportPane>(GroupBox3, "Memo1");
  Memo1->setFocusPolicy(Qt::ClickFocus);
  // Drops go to the window, not into the pane.
  Memo1->setAcceptDrops(false);
  Memo1->viewport()->setAcceptDrops(false);
  MakeBold(Memo1);
  results->addWidget(Memo1);
  // Stretch 1: the results box takes all the height the fixed rows leave.
  column->addWidget(GroupBox3, 1);

  RunNotes1 = MakeNamed<QLabel>(central, "RunNotes1");
  RunNotes1->setWordWrap(true);
  RunNotes1->setTextFormat(Qt::PlainText);
  RunNotes1->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // Ignored width keeps long notes from widening the window; word wrap uses the width the layout
  // gives.
  RunNotes1->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  // Stays hidden until ShowNotes gets at least one note.
  RunNotes1->hide();
  column->addWidget(RunNotes1);
}

// Both dialogs are made once and reused; SaveDialog1 serves both Export and Save Report, which
// each set its check before use.
void TForm1::CreateDialogs() {
  OpenDialog1 = new FileDialog(this, dialogs_);
  OpenDialog1->setObjectName(QStringLiteral("OpenDialog1"));
  OpenDialog1->setAcceptMode(QFileDialog::AcceptOpen);
  // The typed name need not exist: the run tells the user.
  OpenDialog1->setFileMode(QFileDialog::AnyFile);
  OpenDialog1->setNameFilter(QStringLiteral("UECP Log File (*)"));

  SaveDialog1 = new FileDialog(this, dialogs_);
  SaveDialog1->setObjectName(QStringLiteral("SaveDialog1"));
  SaveDialog1->setAcceptMode(QFileDialog::AcceptSave);
  SaveDialog1->setFileMode(QFileDialog::AnyFile);
  SaveDialog1->setNameFilter(QStringLiteral("Plain text file (*.txt)"));
  // A typed name with no extension gets .txt added by the dialog.
  SaveDialog1->setDefaultSuffix(QStringLiteral("txt"));
}

void TForm1::CreateActions() {
  struct ActionSpec {
    // A reference to the member field, so the loop below assigns each new action straight into it.
    QAction*& action;
    const char* name;
    const char* caption;
    MenuIcon icon;
    void (TForm1::*handler)();
  };
  // Start1 is wired to Button1Click, which runs the analysis.
  const ActionSpec specs[] = {
      {OpenUECPBinaryFile1, "OpenUECPBinaryFile1", "&Open UECP Log File...", MenuIcon::Open,
       &TForm1::OpenUECPBinaryFile1Click},
      {ExportUECPFrames1, "ExportUECPFrames1", "&Export...", MenuIcon::Export,
       &TForm1::ExportUECPFrames1Click},
      {SaveReport1, "SaveReport1", "&Save Report...", MenuIcon::SaveReport,
       &TForm1::SaveReport1Click},
      {Exit1, "Exit1", "E&xit", MenuIcon::Exit, &TForm1::Exit1Click},
      {CopyAll1, "CopyAll1", "&Copy All", MenuIcon::CopyAll, &TForm1::CopyAll1Click},
      {ClearAll1, "ClearAll1", "C&lear All", MenuIcon::ClearAll, &TForm1::ClearAll1Click},
      {Start1, "Start1", "&Start!", MenuIcon::Start, &TForm1::Button1Click},
      {Problems1, "Problems1", "&Problems...", MenuIcon::Problems, &TForm1::Problems1Click},
      {Links1, "Links1", "&Links...", MenuIcon::Links, &TForm1::Links1Click},
      {Documentation1, "Documentation1", "&Documentation", MenuIcon::Documentation,
       &TForm1::Documentation1Click},
      {About1, "About1", "&About...", MenuIcon::About, &TForm1::About1Click},
  };
  for (const ActionSpec& spec : specs) {
    // Parented to the window, so each action lives as long as the window does.
    spec.action = new QAction(MakeMenuIcon(spec.icon), QString::fromLatin1(spec.caption), this);
    spec.action->setObjectName(QString::fromLatin1(spec.name));
    connect(spec.action, &QAction::triggered, this, spec.handler);
  }
}

void TForm1::CreateMenus() {
  menuBar()->setObjectName(QStringLiteral("MainMenu1"));
  // Each menu is added to the bar as it is made, so the order of the calls below is the order
  // File, Edit, Analysis, Help on the bar.
  const auto menu = [this](const char* name, const char* caption) {
    QMenu* created = menuBar()->addMenu(QString::fromLatin1(caption));
    created->setObjectName(QString::fromLatin1(name));
    return created;
  };
  // Separators are kept in named fields the same way the actions are.
  const auto separator = [](QMenu* in, const char* name) {
    QAction* line = in->addSeparator();
    line->setObjectName(QString::fromLatin1(name));
    return line;
  };
  File1 = menu("File1", "&File");
  File1->addAction(OpenUECPBinaryFile1);
  N3 = separator(File1, "N3");
  File1->addAction(ExportUECPFrames1);
  N2 = separator(File1, "N2");
  File1->addAction(SaveReport1);
  N1 = separator(File1, "N1");
  File1->addAction(Exit1);
  Edit1 = menu("Edit1", "&Edit");
  Edit1->addAction(CopyAll1);
  Edit1->addAction(ClearAll1);
  Analysis1 = menu("Analysis1", "&Analysis");
  Analysis1->addAction(Start1);
  Analysis1->addAction(Problems1);
  Analysis1->addAction(Links1);
  Help1 = menu("Help1", "&Help");
  Help1->addAction(Documentation1);
  N4 = separator(Help1, "N4");
  Help1->addAction(About1);
}

// The file is not opened or checked here; the pane, the notes and the selector stay as they were.
void TForm1::OpenFile(const QString& path) {
  Label1->setText(path);
  SetGauge(kGaugeMin);
}

void TForm1::OpenUECPBinaryFile1Click() {
  // An empty path means the dialog was cancelled, and the current log then stays.
  const QString path = dialogs_.RunFileDialog(*OpenDialog1);
  if (!path.isEmpty()) OpenFile(path);
}

// Asks for a log, then the export options, then the target path; leaving at any step runs nothing.
void TForm1::ExportUECPFrames1Click() {
  if (Label1->text().isEmpty()) {
    ShowErrorBox(QString::fromLatin1(messages::kNoLogFileOpened));
    return;
  }
  // DEXP is dereferenced here, so AttachExportDialog must have been called before this command.
  if (dialogs_.RunModal(*DEXP) != QDialog::Accepted) return;
  // Armed on every use with the export message, since Save Report arms the same dialog with its
  // own.
  SaveDialog1->SetCheck(
      NotTheLogFile(Label1->text(), QString::fromLatin1(messages::kExportIsLogFile)));
  // Clears the name left from the previous use so no earlier target is offered.
  SaveDialog1->selectFile(QString());
  const QString path = dialogs_.RunFileDialog(*SaveDialog1);
  if (path.isEmpty()) return;
  ProcessUECP(DEXP->Mode(), path);
}

void TForm1::SaveReport1Click() {
  // Checked before the save dialog opens, so an empty pane never leads to a file being asked for.
  if (Memo1->LineCount() == 0) {
    ShowErrorBox(QString::fromLatin1(kNoDataToSave));
    return;
  }
  SaveDialog1->SetCheck(
      NotTheLogFile(Label1->text(), QString::fromLatin1(messages::kReportIsLogFile)));
  SaveDialog1->selectFile(QString());
  const QString path = dialogs_.RunFileDialog(*SaveDialog1);
  if (path.isEmpty()) return;
  // The pane's 8-bit lines as they are, not converted to text and back.
  std::vector<std::string> report;
  report.reserve(static_cast<std::size_t>(Memo1->LineCount()));
  for (int i = 0; i < Memo1->LineCount(); ++i) report.emplace_back(Memo1->Line8Bit(i));
  try {
    // Only FileError is caught; it becomes an error box and the pane keeps the report for another
    // try.
    WriteReportFile(report, Local(path));
  } catch (const FileError& error) {
    ShowGeneralError(dialogs_, this, Local(std::string(error.what())));
  }
}

void TForm1::Exit1Click() {
  close();
}

void TForm1::CopyAll1Click() {
  // Plain text only; the selection stays as it was.
  if (Memo1->LineCount() > 0) QApplication::clipboard()->setText(Memo1->Text());
}

void TForm1::ClearAll1Click() {
  Memo1->Clear();
  SetGauge(kGaugeMin);
}

// The Start command: an analysis with no export path.
void TForm1::Button1Click() {
  ProcessUECP(kAnalysis);
}

void TForm1::Links1Click() {
  // Captured by value with the type, so every later reading of the links window uses the log and
  // type chosen now even after Label1 or CBFTYP change.
  const QString log = Label1->text();
  const auto type = static_cast<LogTypeSelection>(CBFTYP->currentIndex());
  // Called once here and then handed to LinksWindow, which may call it again; each call is a run
  // of its own through RunLive, and a refused run gives no reading.
  LinksWindow::Reader read = [this, log, type](bool by_link) {
    std::optional<LinkHealthReading> reading;
    // Nothing opens once the window has been closed during the run.
    if (!RunLive(
            [&](RunHost& host) { reading = ReadLinkHealth(Local(log), type, by_link, host); })) {
      reading.reset();
    }
    return reading;
  };
  std::optional<LinkHealthReading> reading = read(false);
  // No window opens when the run was refused, the window was closed, or ReadLinkHealth gave no
  // reading.
  if (!reading) return;
  // Parented to this window, which the reader also needs because it captures this.
  auto* window = new LinksWindow(log, std::move(read), std::move(*reading), dialogs_, this);
  window->show();
}

void TForm1::Documentation1Click() {
  // ShowUserGuide is the fallback handed to OpenDocument along with the PDF beside the executable.
  dialogs_.OpenDocument(this,
                        QUrl::fromLocalFile(ProgramFolder + QLatin1String(kDocumentationFile)),
                        [this] { ShowUserGuide(); });
}

void TForm1::ShowUserGuide() {
  // Made on first use and reused, so asking again brings the same window to the front.
  if (!UserGuide) UserGuide = new UserGuideWindow(this);
  UserGuide->show();
  UserGuide->raise();
  UserGuide->activateWindow();
}

void TForm1::About1Click() {
  dialogs_.ShowMessage(this, MessageIcon::Information, QStringLiteral("Information"),
                       QString::fromLatin1(kApplicationTitle) + QStringLiteral(" \n") +
                           QLatin1String(kVersionText) + QLatin1Char('\n') + QLatin1String(kMaker));
}

// Each local file replaces the one before, so after a drop of several the last local one is
// current; other URLs are skipped.
void TForm1::FilesDropped(const QList<QUrl>& urls) {
  for (const QUrl& url : urls) {
    if (url.isLocalFile()) OpenFile(url.toLocalFile());
  }
}

void TForm1::RepaintWindow() {
  // repaint draws at once instead of queuing a paint event.
  repaint();
}

// For example 130 shows 100 and -5 shows 0.
void TForm1::SetGauge(int position) {
  // The gauge repaints itself at once when the percentage it shows changes.
  Gauge1->setValue(std::clamp(position, kGaugeMin, kGaugeMax));
}

void TForm1::ShowError(const std::string& message) {
  // The engine's message is 8-bit, so Local converts it before it reaches the box.
  ShowErrorBox(Local(message));
}

void TForm1::AppendReportLine(const std::string& line) {
  Memo1->AppendLine(line);
}

// Takes every input from the window before the run starts, so the run works on a snapshot of path,
// type, mode and export settings.
void TForm1::ProcessUECP(ExportMode mode, const QString& export_path) {
  RunInputs inputs;
  inputs.LogPath = Local(Label1->text());
  inputs.LogType = static_cast<LogTypeSelection>(CBFTYP->currentIndex());
  inputs.Mode = mode;
  inputs.ExportPath = Local(export_path);
  // With no attached export dialog the export settings stay at their RunInputs defaults.
  if (DEXP) inputs.Export = DEXP->Settings();
  // Counted before the run so the pane scrolls to its end only when the run added lines.
  const int lines_before = Memo1->LineCount();
  // Old notes are hidden first, so they never stand beside a new run's report.
  ShowNotes({});
  RunOutcome outcome;
  // Shows nothing more when the run was refused or the window is closing.
  if (!RunLive([&](RunHost& host) { outcome = corvanel::ProcessUECP(inputs, host); })) return;
  if (Memo1->LineCount() != lines_before) Memo1->ShowEnd();
  // Notes are made only for a run that produced statistics and did not fail; otherwise the label
  // stays hidden.
  if (outcome.stats && !outcome.failed) {
    ShowNotes(RunNotes(inputs, *outcome.stats, outcome.first_block));
  }
}

void TForm1::ShowNotes(const std::vector<std::string>& notes) {
  // An empty list gives an empty text and hides the label.
  QStringList lines;
  for (const std::string& note : notes) lines.append(Local(note));
  RunNotes1->setText(lines.join('\n'));
  RunNotes1->setVisible(!lines.isEmpty());
}

void TForm1::Problems1Click() {
  const QString log = Label1->text();
  const auto type = static_cast<LogTypeSelection>(CBFTYP->currentIndex());
  // Filled by the run, then moved into the problems window, which owns it from then on.
  auto problems = std::make_unique<ProblemStore>();
  std::unique_ptr<RunStats> stats;
  // Read only after the lambda has run; a refused run returns below before it matters.
  bool complete = true;
  const bool ended = RunLive([&](RunHost& host) {
    FailureNote noted(host);
    stats = ListProblems(Local(log), type, noted, *problems);
    complete = !noted.failed;
  });
  // Nothing to show when the entry checks stopped the listing or the window was closed
  // during it.
  if (!ended || !stats) return;
  // A listing during which an error was shown still opens, marked incomplete through complete.
  auto* window = new ProblemsWindow(std::move(problems), log, complete, dialogs_, this);
  window->show();
}

bool TForm1::RunLive(const std::function<void(RunHost&)>& run) {
  // Runs are exclusive: a call during a run returns false at once and leaves close_after_run_
  // alone.
  if (running_) return false;
  running_ = true;
  bool closing = false;
  {
    // The guard also runs when RunKeepingWindowLive throws, so running_ is cleared and a close
    // asked during the run still happens before the failure leaves.
    const auto end_of_run = qScopeGuard([this, &closing] {
      running_ = false;
      closing = close_after_run_;
      // Reset so that a later run does not close the window on its own.
      close_after_run_ = false;
      // This close gets past closeEvent because running_ is already false.
      if (closing) close();
    });
    RunKeepingWindowLive(run, *this);
  }
  // Tells the caller the window is gone so it shows nothing more; not reached when the run threw.
  return !closing;
}

void TForm1::ShowErrorBox(const QString& text) {
  dialogs_.ShowMessage(this, MessageIcon::Error, QStringLiteral("Error"), text);
}

void TForm1::closeEvent(QCloseEvent* event) {
  // A run is not cut short: the window closes when it has ended.
  if (running_) {
    close_after_run_ = true;
    event->ignore();
    return;
  }
  QMainWindow::closeEvent(event);
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
  // Accepting both the enter and the move events is what lets a drop arrive; drags with no local
  // file are refused and never reach dropEvent.
  if (HasLocalFile(event->mimeData())) event->acceptProposedAction();
}

void TForm1::dragMoveEvent(QDragMoveEvent* event) {
  if (HasLocalFile(event->mimeData())) event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event) {
  // Only accepted drags get here; FilesDropped still skips any non-local URL among them.
  FilesDropped(event->mimeData()->urls());
  event->acceptProposedAction();
}

}  // namespace corvanel::gui
