// The table of the Problems window: one row per kept problem, in the order found, by
// place or by kind, and only of the kinds asked for. Rows are positions in the store; the
// text of a cell is made when the view asks for it.
#pragma once

#include <QAbstractTableModel>
#include <QFont>
#include <bitset>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/problem.h"
#include "gui/problem_store.h"

namespace corvanel::gui {

class ProblemTableModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum Column { kNumber, kPlace, kKind, kDetails, kFrame, kColumns };
  using Kinds = std::bitset<kProblemKinds>;

  // `log` is the log's path as the listing's lines show it.
  ProblemTableModel(std::unique_ptr<const ProblemStore> store, std::string log,
                    QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  // By number (the order found), place (the offset, then the order found) or kind; other
  // columns keep the order.
  void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
  static bool Sortable(int column);
  // A place as the Place column shows it: "LINE:COLUMN" in a text log, "OFFSET (0xHEX)" in
  // a binary log.
  static QString PlaceText(const Place& place);

  // Shows only the problems of `kinds`.
  void SetKinds(Kinds kinds);
  Kinds ShownKinds() const { return kinds_; }

  const ProblemStore& Store() const { return *store_; }
  // The problem of a row, as ProblemLine and as the ProblemJson object.
  std::string Line(int row) const;
  std::string Json(int row) const;

 private:
  Problem ProblemAt(int row) const { return store_->At(rows_[static_cast<std::size_t>(row)]); }
  // The positions in the store in the present order, all kinds.
  std::vector<std::uint32_t> Order() const;
  // The rows of the kinds shown, in the present order.
  void Rebuild();

  std::unique_ptr<const ProblemStore> store_;
  std::string log_;
  Kinds kinds_;
  int sort_column_ = kNumber;
  Qt::SortOrder sort_order_ = Qt::AscendingOrder;
  std::vector<std::uint32_t> order_;  // every position in the store, in the present order
  std::vector<std::uint32_t> rows_;   // the rows shown: positions in the store
  QFont fixed_;                       // for the frame's bytes
};

}  // namespace corvanel::gui
