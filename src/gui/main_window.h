// The main window: the current log file, the log type selector, the progress gauge, the
// results pane and the menu from which every command is given. It is the front end of a
// run: it hands the run its inputs and shows the gauge, the errors and the report.
#pragma once

#include <QLabel>
#include <QList>
#include <QMainWindow>
#include <QString>
#include <QUrl>
#include <functional>
#include <string>
#include <vector>

#include "export/export_settings.h"
#include "gui/gauge.h"
#include "run/run_host.h"

class QAction;
class QComboBox;
class QGroupBox;
class QMenu;

namespace corvanel::gui {

class FileDialog;
class PathLabel;
class ReportPane;
class TDEXP;
class UserDialogs;
class UserGuideWindow;

class TForm1 : public QMainWindow, public RunHost {
  Q_OBJECT

 public:
  explicit TForm1(UserDialogs& dialogs, QWidget* parent = nullptr);

  // The export options dialog, created after the window; Export needs it.
  void AttachExportDialog(TDEXP& dialog) { DEXP = &dialog; }

  // Makes `path` the current log file and sets the gauge to 0; nothing else.
  void OpenFile(const QString& path);
  void OpenUECPBinaryFile1Click();
  void ExportUECPFrames1Click();
  void SaveReport1Click();
  void Exit1Click();
  void CopyAll1Click();
  void ClearAll1Click();
  void Button1Click();
  // Lists every problem of the current log file in a window of its own.
  void Problems1Click();
  // Reads the current log and opens a window with the health of the links in it.
  void Links1Click();
  void Documentation1Click();
  void About1Click();
  // Each dropped local file or folder becomes the current log file in turn.
  void FilesDropped(const QList<QUrl>& urls);

  // RunHost: what a run shows.
  void RepaintWindow() override;
  void SetGauge(int position) override;
  void ShowError(const std::string& message) override;
  void AppendReportLine(const std::string& line) override;

  QGroupBox* GroupBox1;
  PathLabel* Label1;  // the current log file
  QWidget* Panel1;    // holds the log type selector and its caption
  QComboBox* CBFTYP;
  QGroupBox* GroupBox2;
  Gauge* Gauge1;
  QGroupBox* GroupBox3;
  ReportPane* Memo1;
  // Below the results: notes on the last run's result when it is probably not what was
  // meant (an empty text otherwise); the results pane keeps the report alone.
  QLabel* RunNotes1;
  FileDialog* OpenDialog1;
  FileDialog* SaveDialog1;
  // Folder of the program's executable, with a trailing '/'.
  QString ProgramFolder;
  // The user guide's window, once the desktop could not open the PDF.
  UserGuideWindow* UserGuide = nullptr;

  QMenu* File1;
  QAction* OpenUECPBinaryFile1;
  QAction* N3;
  QAction* ExportUECPFrames1;
  QAction* N2;
  QAction* SaveReport1;
  QAction* N1;
  QAction* Exit1;
  QMenu* Edit1;
  QAction* CopyAll1;
  QAction* ClearAll1;
  QMenu* Analysis1;
  QAction* Start1;
  QAction* Problems1;
  QAction* Links1;
  QMenu* Help1;
  QAction* Documentation1;
  QAction* N4;
  QAction* About1;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void CreateControls();
  void CreateDialogs();
  void CreateActions();
  void CreateMenus();
  // Runs the engine over the current log file on a worker thread; meanwhile the window
  // is repainted and takes no input. The pane shows the report's lines once they are all
  // in.
  void ProcessUECP(ExportMode mode, const QString& export_path = {});
  // Calls `run` on a worker thread as ProcessUECP does. False when another run was going
  // on, or when the window was closed during the run (it closes now).
  bool RunLive(const std::function<void(RunHost&)>& run);
  void ShowErrorBox(const QString& text);
  // Shows the notes in RunNotes1, one a line; none hides it.
  void ShowNotes(const std::vector<std::string>& notes);
  // Shows the guide in the program's own window.
  void ShowUserGuide();

  UserDialogs& dialogs_;
  TDEXP* DEXP = nullptr;
  bool running_ = false;
  bool close_after_run_ = false;  // the window was closed during a run
};

}  // namespace corvanel::gui
