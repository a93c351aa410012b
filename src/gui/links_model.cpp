/*
 * Turns LinkRow values into table cells. Each column picks one field of a row and gives display
 * text for showing, plus a plain number under kSortRole so a proxy sorts by value. The trouble
 * delegate reads that same sort value to size its bar. The problem list keeps the log name and the
 * problems and builds each line only when a view asks for it, with control characters masked.
 */
#include "gui/links_model.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <array>
#include <utility>

#include "engine/link_text.h"
#include "util/number_text.h"

namespace corvanel::gui {

namespace {

// clang-format off
constexpr std::array<const char*, LinkTableModel::kColumns> kHeaders = {
    "Word", "Site", "Encoder", "Damaged, missing or repeated", "Frames", "Uncounted",
    "In sequence", "Repeats", "Gaps", "Missing", "Back", "Restarts", "CRC failures as read",
    "Field length", "Element length",
};
// clang-format on

QString WordText(const LinkRow& row) {
  // A row without a word shows as "link"; a row with a word shows its hex text from AppendHex4.
  if (!row.word) return QStringLiteral("link");
  std::string text;
  AppendHex4(text, *row.word);
  return QString::fromLatin1(text);
}

// Word, Site, Encoder and Trouble are answered in data before this is reached, so the default only
// covers columns outside the numeric ones.
std::int64_t Count(const LinkRow& row, int column) {
  switch (column) {
    case LinkTableModel::Frames:
      return row.frames;
    case LinkTableModel::Uncounted:
      return row.uncounted;
    case LinkTableModel::InSequence:
      return row.in_sequence;
    case LinkTableModel::Repeats:
      return row.repeats;
    case LinkTableModel::Gaps:
      return row.gaps;
    case LinkTableModel::Missing:
      return row.missing;
    case LinkTableModel::Back:
      return row.back;
    case LinkTableModel::Restarts:
      return row.restarts;
    case LinkTableModel::CrcFailures:
      return row.crc_failures;
    case LinkTableModel::FieldLength:
      return row.field_length;
    case LinkTableModel::ElementLength:
      return row.element_length;
    default:
      return 0;
  }
}

// For example, a share of 0.1234 gives "12.3 %".
QString ShareText(double share) {
  return QString::number(share * 100.0, 'f', 1) + QStringLiteral(" %");
}

}  // namespace

QString PrintableText(const QString& text) {
  QString printable = text;
  for (QChar& c : printable) {
    // Tab, newline and escape fall in this category, so a path containing a newline stays on one
    // line in a title.
    if (c.category() == QChar::Other_Control) c = QLatin1Char('?');
  }
  return printable;
}

void LinkTableModel::SetRows(std::vector<LinkRow> rows) {
  // The whole set is replaced, so a reset is used rather than inserts; views drop their selection
  // and a sorting proxy sorts again.
  beginResetModel();
  rows_ = std::move(rows);
  endResetModel();
}

int LinkTableModel::rowCount(const QModelIndex& parent) const {
  // The table is flat: no index has children.
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int LinkTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumns;
}

QVariant LinkTableModel::data(const QModelIndex& index, int role) const {
  // Guards against an index that points past the current rows.
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const LinkRow& row = rows_[static_cast<std::size_t>(index.row())];
  const int column = index.column();
  if (role == Qt::TextAlignmentRole) {
    return QVariant::fromValue(column == Word ? Qt::AlignLeft | Qt::AlignVCenter
                                              : Qt::AlignRight | Qt::AlignVCenter);
  }
  // Every other role, such as tooltips or colours, is left empty.
  if (role != Qt::DisplayRole && role != kSortRole) return {};
  const bool sorting = role == kSortRole;
  switch (column) {
    case Word:
      // When sorting, a row without a word becomes -1, so it comes before any address.
      return sorting ? QVariant(row.word ? int{*row.word} : -1) : QVariant(WordText(row));
    case Site:
      if (!row.word) return sorting ? QVariant(-1) : QVariant(QStringLiteral("-"));
      // The site is the word without its low six bits, and the encoder is those six bits. For
      // example, word 0x1C5 (453) gives site 7 and encoder 5. Both roles get the same int.
      return *row.word >> 6;
    case Encoder:
      if (!row.word) return sorting ? QVariant(-1) : QVariant(QStringLiteral("-"));
      return *row.word & 0x3F;
    case Trouble:
      // The display role gets per-cent text, while sorting and the bar delegate get the raw share.
      return sorting ? QVariant(row.TroubleShare()) : QVariant(ShareText(row.TroubleShare()));
    default:
      return QVariant::fromValue<qint64>(Count(row, column));
  }
}

// Only the horizontal display headers come from kHeaders; vertical headers and other roles fall
// back to Qt's defaults.
QVariant LinkTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
      section >= kColumns)
    return QAbstractTableModel::headerData(section, orientation, role);
  return QString::fromLatin1(kHeaders[static_cast<std::size_t>(section)]);
}

void TroubleBarDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
  // The style draws the cell's background and selection with the text removed; the bar and the
  // text are then painted over them.
  QStyleOptionViewItem item = option;
  initStyleOption(&item, index);
  const QString text = item.text;
  item.text.clear();
  const QStyle* style = item.widget ? item.widget->style() : QApplication::style();
  style->drawControl(QStyle::CE_ItemViewItem, &item, painter, item.widget);

  // The index may belong to the proxy; data reaches the model through it.
  const double share = index.data(LinkTableModel::kSortRole).toDouble();
  // The bar is inset 2 pixels at each side and 3 pixels at the top and bottom.
  const QRect inner = option.rect.adjusted(2, 3, -2, -3);
  // Any trouble at all shows as at least a sliver.
  int width = static_cast<int>(inner.width() * share + 0.5);
  // For example, an inner width of 196 and a share of 0.004 round to 1 pixel, which is raised to
  // 2.
  if (share > 0.0 && width < 2) width = 2;
  // The painter is shared with the view's other cells, so its pen is put back afterwards.
  painter->save();
  painter->fillRect(QRect(inner.topLeft(), QSize(width, inner.height())), QColor(192, 32, 32));
  // The text follows the selection state so it stays readable on the highlight.
  painter->setPen(option.state & QStyle::State_Selected
                      ? option.palette.color(QPalette::HighlightedText)
                      : option.palette.color(QPalette::Text));
  painter->drawText(inner.adjusted(2, 0, -2, 0), Qt::AlignRight | Qt::AlignVCenter, text);
  painter->restore();
}

SequenceProblemListModel::SequenceProblemListModel(std::string log,
                                                   std::vector<SequenceProblem> problems,
                                                   QObject* parent)
    : QAbstractListModel(parent), log_(std::move(log)), problems_(std::move(problems)) {}

int SequenceProblemListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(problems_.size());
}

QVariant SequenceProblemListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount() || role != Qt::DisplayRole) return {};
  // The line is made anew on each request and read as local 8-bit text.
  return PrintableText(QString::fromLocal8Bit(
      SequenceProblemLine(log_, problems_[static_cast<std::size_t>(index.row())])));
}

}  // namespace corvanel::gui
