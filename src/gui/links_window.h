// The link health of a log in a window of its own ("Links - FILE"): a sortable table of
// the rows with a bar of each row's trouble, a choice between one row per address word
// and the whole log as one link (which reads the log again), saving as text or JSON, and
// a row's sequence problems with their places on a double-click.
#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>

#include "run/link_health_reading.h"

class QComboBox;
class QLabel;
class QListView;
class QModelIndex;
class QPushButton;
class QSortFilterProxyModel;
class QTableView;

namespace corvanel::gui {

class FileDialog;
class LinkTableModel;
class UserDialogs;

class LinksWindow : public QWidget {
  Q_OBJECT

 public:
  // Reads the log again, per address word (false) or as one link (true); none when the
  // entry checks stopped it.
  using Reader = std::function<std::optional<LinkHealthReading>(bool by_link)>;

  LinksWindow(const QString& log, Reader read, LinkHealthReading reading, UserDialogs& dialogs,
              QWidget* parent = nullptr);

  const LinkHealthReading& Reading() const { return reading_; }

  // Saves the table as text, or as JSON when the chosen name ends in ".json".
  void SaveClick();
  // Opens a window with the sequence problems of the table's row at `index`.
  void ShowSequenceProblems(const QModelIndex& index);

  QLabel* Note;
  QComboBox* By;  // per address word, per link
  QTableView* Table;
  LinkTableModel* Model;
  QSortFilterProxyModel* Sorted;
  QPushButton* Save;
  FileDialog* SaveDialog;

 private:
  void ByChanged(int index);
  void Show(LinkHealthReading reading);

  QString log_;
  Reader read_;
  LinkHealthReading reading_;
  UserDialogs& dialogs_;
};

// One row's sequence problems, in the order of the log.
class SequenceProblemsWindow : public QWidget {
  Q_OBJECT

 public:
  SequenceProblemsWindow(const QString& title, const std::string& log,
                         KeptSequenceProblems problems, QWidget* parent = nullptr);

  QLabel* Count;
  QListView* List;
};

// The text of the count above a list of `shown` sequence problems with `more` left out.
QString SequenceProblemCountText(std::int64_t shown, std::int64_t more);

}  // namespace corvanel::gui
