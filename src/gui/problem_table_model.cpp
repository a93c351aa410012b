/*
 * Serves the Problems table from a ProblemStore: order_ holds every store position in the present
 * sort order, rows_ the subset of the kinds shown, and each cell's text is made from the store
 * when the view asks for it. The constructor, sort and SetKinds all end in Rebuild, which resets
 * the model, so views drop their selection and indexes; sort first recomputes order_ with Order. A
 * view row indexes rows_, and a value in rows_ indexes the store.
 */
#include "gui/problem_table_model.h"

#include <QFontDatabase>
#include <algorithm>
#include <array>
#include <iterator>
#include <numeric>

#include "engine/problem_text.h"

namespace corvanel::gui {

namespace {

// The headers follow the order of the Column enum.
constexpr std::array<const char*, ProblemTableModel::kColumns> kHeaders = {
    "No.", "Place", "Kind", "Details", "Frame bytes"};

// Pairs per line of the frame's tooltip.
constexpr int kPairsPerTipLine = 16;

QString Ascii(const std::string& text) {
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// For example, 255 gives "255 (0xFF)".
QString OffsetText(std::int64_t offset) {
  return QStringLiteral("%1 (0x%2)").arg(offset).arg(QString::number(offset, 16).toUpper());
}

QString PlaceTip(const Place& place) {
  QString tip = QStringLiteral("offset ") + OffsetText(place.offset);
  // A line above zero marks a text log; places in a binary log have only an offset.
  if (place.line > 0)
    tip += QStringLiteral(", line %1, column %2").arg(place.line).arg(place.column);
  return tip;
}

// The message without the frame's bytes, which have a column of their own.
std::string Details(const Problem& problem) {
  std::string message = ProblemMessage(problem);
  const std::string frame = "; frame " + FrameText(problem);
  // When the message ends with "; frame " and the frame text, that tail is cut off; a message no
  // longer than the tail is left whole.
  if (message.size() > frame.size() && message.ends_with(frame)) {
    message.resize(message.size() - frame.size());
  }
  return message;
}

bool HasFrame(const Problem& problem) {
  return problem.frame_length > 0;
}

QString FrameTip(const Problem& problem) {
  QString tip = Ascii(FrameText(problem));
  // "XX " per pair: a line break in place of every 16th blank.
  for (qsizetype at = 3 * kPairsPerTipLine - 1; at < tip.size(); at += 3 * kPairsPerTipLine) {
    tip[at] = QLatin1Char('\n');
  }
  return tip;
}

}  // namespace

ProblemTableModel::ProblemTableModel(std::unique_ptr<const ProblemStore> store, std::string log,
                                     QObject* parent)
    : QAbstractTableModel(parent),
      store_(std::move(store)),
      log_(std::move(log)),
      fixed_(QFontDatabase::systemFont(QFontDatabase::FixedFont)) {
  // Every kind is shown at first, and order_ must be filled before Rebuild copies it.
  kinds_.set();
  order_ = Order();
  Rebuild();
}

int ProblemTableModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int ProblemTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumns;
}

QVariant ProblemTableModel::data(const QModelIndex& index, int role) const {
  // Bounding the row by rowCount keeps ProblemAt's index into rows_ in range.
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const int column = index.column();
  // Font and alignment are answered before the problem is rebuilt from the store, which only text
  // roles need.
  if (role == Qt::FontRole) return column == kFrame ? QVariant(fixed_) : QVariant();
  if (role == Qt::TextAlignmentRole && (column == kNumber || column == kPlace)) {
    return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
  }
  if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
  const Problem problem = ProblemAt(index.row());
  const bool tip = role == Qt::ToolTipRole;
  switch (column) {
    case kNumber:
      // The number is the store position plus one, so it stays with its problem under any sort or
      // filter.
      return tip ? QVariant() : QVariant(qulonglong(rows_[std::size_t(index.row())]) + 1);
    case kPlace:
      return tip ? PlaceTip(problem.place) : PlaceText(problem.place);
    case kKind:
      return tip ? QVariant() : QVariant(Ascii(std::string(NameOf(problem.kind))));
    case kDetails:
      // Display and tooltip give the same text, so a cut-off cell can be read whole in the tip.
      return Ascii(Details(problem));
    case kFrame:
      if (!HasFrame(problem)) return {};
      return tip ? FrameTip(problem) : Ascii(FrameText(problem));
    default:
      return {};
  }
}

QVariant ProblemTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= kColumns) return {};
  if (role == Qt::DisplayRole) return QString::fromLatin1(kHeaders[std::size_t(section)]);
  if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
  // A first click on a header sorts upwards, whatever the style's habit.
  if (role == Qt::InitialSortOrderRole) return int(Qt::AscendingOrder);
  return {};
}

QString ProblemTableModel::PlaceText(const Place& place) {
  if (place.line > 0) return QStringLiteral("%1:%2").arg(place.line).arg(place.column);
  return OffsetText(place.offset);
}

bool ProblemTableModel::Sortable(int column) {
  return column == kNumber || column == kPlace || column == kKind;
}

void ProblemTableModel::sort(int column, Qt::SortOrder order) {
  // Other columns return with nothing changed, so the present order stays.
  if (!Sortable(column)) return;
  sort_column_ = column;
  sort_order_ = order;
  order_ = Order();
  Rebuild();
}

void ProblemTableModel::SetKinds(Kinds kinds) {
  kinds_ = kinds;
  Rebuild();
}

std::vector<std::uint32_t> ProblemTableModel::Order() const {
  std::vector<std::uint32_t> order(store_->Size());
  // Positions 0 to n-1 are the order found, which the number column and any unsorted column use.
  std::iota(order.begin(), order.end(), 0U);
  const ProblemStore& store = *store_;
  if (sort_column_ == kPlace) {
    // The stable sort keeps problems with equal offsets in the order found.
    std::stable_sort(order.begin(), order.end(), [&store](std::uint32_t a, std::uint32_t b) {
      return store.PlaceOf(a).offset < store.PlaceOf(b).offset;
    });
  } else if (sort_column_ == kKind) {
    // Kinds in the order of their names, as the column shows them.
    std::array<std::size_t, kProblemKinds> rank{};
    for (std::size_t kind = 0; kind < kProblemKinds; ++kind) {
      // A kind's rank is the number of names that sort below its own: names "c", "a", "b" give
      // ranks 2, 0, 1.
      rank[kind] = static_cast<std::size_t>(
          std::count_if(kProblemKindNames.begin(), kProblemKindNames.end(),
                        [&kind](std::string_view name) { return name < kProblemKindNames[kind]; }));
    }
    const auto rank_of = [&store, &rank](std::uint32_t at) {
      return rank[static_cast<std::size_t>(store.KindOf(at))];
    };
    std::stable_sort(order.begin(), order.end(), [&rank_of](std::uint32_t a, std::uint32_t b) {
      return rank_of(a) < rank_of(b);
    });
  }
  // Descending reverses the ascending result, so equal keys then run opposite to the order found.
  if (sort_order_ == Qt::DescendingOrder) std::reverse(order.begin(), order.end());
  return order;
}

void ProblemTableModel::Rebuild() {
  beginResetModel();
  // With every kind shown, rows_ is just a copy of order_.
  if (kinds_.all()) {
    rows_ = order_;
  } else {
    std::size_t shown = 0;
    for (std::size_t kind = 0; kind < kProblemKinds; ++kind) {
      // The kept counts give the filtered size up front, so the copy allocates once.
      if (kinds_.test(kind)) shown += store_->Kept(static_cast<ProblemKind>(kind));
    }
    rows_.clear();
    // Frees any larger buffer left from an earlier, wider filter before reserving the new size.
    rows_.shrink_to_fit();
    rows_.reserve(shown);
    const ProblemStore& store = *store_;
    const Kinds kinds = kinds_;
    std::copy_if(order_.begin(), order_.end(), std::back_inserter(rows_),
                 [&store, kinds](std::uint32_t at) {
                   return kinds.test(static_cast<std::size_t>(store.KindOf(at)));
                 });
  }
  endResetModel();
}

std::string ProblemTableModel::Line(int row) const {
  return ProblemLine(log_, ProblemAt(row));
}

std::string ProblemTableModel::Json(int row) const {
  return ProblemJson(ProblemAt(row)).dump();
}

}  // namespace corvanel::gui
