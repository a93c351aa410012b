// The link health as Qt models: the rows as a table with a bar of each row's trouble
// share, and one row's sequence problems as a list of lines.
#pragma once

#include <QAbstractListModel>
#include <QAbstractTableModel>
#include <QStyledItemDelegate>
#include <string>
#include <vector>

#include "engine/link_health.h"

namespace corvanel::gui {

// `text` with every control character as '?', for titles and lines that show a path.
QString PrintableText(const QString& text);

class LinkTableModel final : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum Column {
    Word,
    Site,
    Encoder,
    Trouble,  // the share of frames damaged, missing or repeated, drawn as a bar
    Frames,
    Uncounted,
    InSequence,
    Repeats,
    Gaps,
    Missing,
    Back,
    Restarts,
    CrcFailures,
    FieldLength,
    ElementLength,
    kColumns
  };
  // What columns sort by: the number itself (the word's value, the trouble share).
  static constexpr int kSortRole = Qt::UserRole;

  using QAbstractTableModel::QAbstractTableModel;

  void SetRows(std::vector<LinkRow> rows);
  const std::vector<LinkRow>& Rows() const { return rows_; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

 private:
  std::vector<LinkRow> rows_;
};

// Paints the trouble column: a bar as long as the share, and the share in per cent.
class TroubleBarDelegate final : public QStyledItemDelegate {
  Q_OBJECT

 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
};

// One row's sequence problems, each line made when it is shown.
class SequenceProblemListModel final : public QAbstractListModel {
  Q_OBJECT

 public:
  SequenceProblemListModel(std::string log, std::vector<SequenceProblem> problems,
                           QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

 private:
  std::string log_;
  std::vector<SequenceProblem> problems_;
};

}  // namespace corvanel::gui
