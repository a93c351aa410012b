// The problems of a log in a window of their own: a table of every kept problem with its
// place, kind, details and frame bytes; the kinds with their counts, each shown or hidden;
// rows copied as the lines of the command line's listing; the rows shown saved as those
// lines or as JSON Lines.
#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

class QAction;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QTableView;

namespace corvanel::gui {

class FileDialog;
class ProblemStore;
class ProblemTableModel;
class UserDialogs;

class ProblemsWindow : public QWidget {
  Q_OBJECT

 public:
  static constexpr char kTextFilter[] = "Text file (*.txt)";
  static constexpr char kJsonLinesFilter[] = "JSON Lines (*.jsonl)";

  // `log` is the log's path; `complete`: the log was read to its end.
  ProblemsWindow(std::unique_ptr<const ProblemStore> problems, const QString& log, bool complete,
                 UserDialogs& dialogs, QWidget* parent = nullptr);

  // The selected rows, in the order shown, as the listing's lines to the clipboard.
  void CopyRows();
  // Asks for a file and writes the rows shown to it, as text or JSON Lines after the file
  // type chosen.
  void SaveClick();

  QLabel* Summary;
  QListWidget* Kinds;  // one item per kind with its count; unticked kinds are hidden
  QTableView* Table;
  ProblemTableModel* Model;
  QAction* Copy;
  QAction* SelectAll;
  QPushButton* SaveButton;
  QPushButton* CloseButton;
  FileDialog* SaveDialog;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void CreateControls();
  void SetColumnWidths();
  void CreateSaveDialog();
  void KindChanged(QListWidgetItem* item);
  void UpdateSummary();
  // Keeps the sort indicator on the columns that sort.
  void SortChanged(int column, Qt::SortOrder order);
  void WriteRows(const QString& path, bool json);
  // Does `work` on a worker thread; meanwhile the windows are painted, take no input, and
  // this one waits with closing until the work has ended.
  void Busy(const std::function<void()>& work);

  UserDialogs& dialogs_;
  QString log_;
  bool complete_;
  int sort_column_;
  Qt::SortOrder sort_order_ = Qt::AscendingOrder;
  bool busy_ = false;
  bool close_after_work_ = false;
};

}  // namespace corvanel::gui
