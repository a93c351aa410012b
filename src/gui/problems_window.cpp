/*
 * Builds the Problems window around a ProblemTableModel that owns the store: a summary line, a
 * list of kinds whose ticks filter the table, the table with copy and select-all actions, and
 * buttons to save or close. A change of tick reaches KindChanged, which refilters the model and
 * rewrites the summary. Copying and saving turn rows into text through the model inside Busy,
 * which sets busy_ so that a close asked for meanwhile is put off until the work ends. The window
 * deletes itself once closed.
 */
#include "gui/problems_window.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSaveFile>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

#include "gui/file_dialog.h"
#include "gui/live_run.h"
#include "gui/local_text.h"
#include "gui/named_widget.h"
#include "gui/problem_store.h"
#include "gui/problem_table_model.h"
#include "gui/user_dialogs.h"
#include "util/printable_text.h"

namespace corvanel::gui {

namespace {

constexpr char kNoDataToSave[] = "No data to save.";
constexpr char kListIsLogFile[] = "The problem list cannot be the log file.";
// Bytes gathered before each write of a saved list.
constexpr std::size_t kWriteChunk = 1 << 20;

// For example, 1 gives "1 problem" and 0 or 2 give "0 problems" and "2 problems".
QString Problems(std::uint64_t count) {
  return QStringLiteral("%1 problem%2").arg(count).arg(count == 1 ? "" : "s");
}

}  // namespace

ProblemsWindow::ProblemsWindow(std::unique_ptr<const ProblemStore> problems, const QString& log,
                               bool complete, UserDialogs& dialogs, QWidget* parent)
    : QWidget(parent, Qt::Window),
      dialogs_(dialogs),
      log_(log),
      complete_(complete),
      sort_column_(ProblemTableModel::kNumber) {
  setObjectName(QStringLiteral("Problems"));
  setAttribute(Qt::WA_DeleteOnClose);
  // The path is made printable once and used both in the title and in the model's listing lines.
  const std::string shown = PrintableText(Local(log));
  setWindowTitle(QStringLiteral("Problems - ") + Local(shown));
  resize(1120, 600);
  // The model is a child of the window and owns the store from here on; CreateControls reads the
  // store through it.
  Model = new ProblemTableModel(std::move(problems), shown, this);
  CreateControls();
  CreateSaveDialog();
  UpdateSummary();
}

void ProblemsWindow::CreateControls() {
  auto* column = new QVBoxLayout(this);
  Summary = MakeNamed<QLabel>(this, "ProblemSummary");
  Summary->setWordWrap(true);
  column->addWidget(Summary);

  auto* split = MakeNamed<QSplitter>(this, "ProblemSplit");
  Kinds = MakeNamed<QListWidget>(split, "ProblemKinds");
  const ProblemStore& store = Model->Store();
  for (std::size_t kind = 0; kind < kProblemKinds; ++kind) {
    const std::size_t kept = store.Kept(static_cast<ProblemKind>(kind));
    // Each item reads as the kind's name with its kept count in brackets.
    auto* item = new QListWidgetItem(
        QStringLiteral("%1 (%2)").arg(QLatin1String(kProblemKindNames[kind])).arg(kept), Kinds);
    // The kind's index is kept on the item, so KindChanged maps ticks back to kinds without
    // relying on item order.
    item->setData(Qt::UserRole, int(kind));
    // Every item starts ticked, matching the model, which starts with every kind shown.
    item->setCheckState(Qt::Checked);
    // A kind that is not there cannot be shown or hidden.
    if (kept == 0) item->setFlags(item->flags() & ~Qt::ItemIsEnabled);
  }
  Kinds->setToolTip(QStringLiteral("Tick the kinds of problem to show"));
  connect(Kinds, &QListWidget::itemChanged, this, &ProblemsWindow::KindChanged);

  Table = MakeNamed<QTableView>(split, "ProblemTable");
  Table->setModel(Model);
  Table->setSelectionBehavior(QAbstractItemView::SelectRows);
  Table->setSelectionMode(QAbstractItemView::ExtendedSelection);
  Table->setWordWrap(false);
  Table->setTextElideMode(Qt::ElideRight);
  Table->setAlternatingRowColors(true);
  // Rows of one height and no vertical header: the view never measures rows it does not
  // show.
  Table->verticalHeader()->hide();
  Table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  // One fixed height for every row: the font's height plus 6 pixels.
  Table->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
  QHeaderView* header = Table->horizontalHeader();
  header->setStretchLastSection(true);
  header->setSectionResizeMode(QHeaderView::Interactive);
  SetColumnWidths();
  // Enabling sorting sorts once by the present indicator, so the indicator is set first to the
  // model's starting order.
  header->setSortIndicator(ProblemTableModel::kNumber, Qt::AscendingOrder);
  Table->setSortingEnabled(true);
  // SortChanged is connected only after the first sort, so that sort does not reach it.
  connect(header, &QHeaderView::sortIndicatorChanged, this, &ProblemsWindow::SortChanged);

  Copy = new QAction(QStringLiteral("&Copy"), Table);
  Copy->setObjectName(QStringLiteral("CopyProblems"));
  Copy->setShortcut(QKeySequence::Copy);
  // The shortcuts act only while focus is in the table or its children.
  Copy->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  connect(Copy, &QAction::triggered, this, &ProblemsWindow::CopyRows);
  SelectAll = new QAction(QStringLiteral("Select &All"), Table);
  SelectAll->setObjectName(QStringLiteral("SelectAllProblems"));
  SelectAll->setShortcut(QKeySequence::SelectAll);
  SelectAll->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  connect(SelectAll, &QAction::triggered, Table, &QTableView::selectAll);
  Table->addActions({Copy, SelectAll});
  // The table's context menu lists its own actions: Copy and Select All.
  Table->setContextMenuPolicy(Qt::ActionsContextMenu);

  split->addWidget(Kinds);
  split->addWidget(Table);
  split->setStretchFactor(0, 0);
  split->setStretchFactor(1, 1);
  // The widest item text plus both frame edges and a scroll bar's width, so the names fit even
  // when the list scrolls.
  const int list_width = Kinds->sizeHintForColumn(0) + 2 * Kinds->frameWidth() +
                         Kinds->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  // The table takes the rest of the window's width.
  split->setSizes({list_width, width() - list_width});
  column->addWidget(split, 1);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  SaveButton = MakeNamed<QPushButton>(this, "SaveProblems");
  SaveButton->setText(QStringLiteral("&Save..."));
  connect(SaveButton, &QPushButton::clicked, this, &ProblemsWindow::SaveClick);
  buttons->addWidget(SaveButton);
  CloseButton = MakeNamed<QPushButton>(this, "CloseProblems");
  CloseButton->setText(QStringLiteral("Close"));
  connect(CloseButton, &QPushButton::clicked, this, &QWidget::close);
  buttons->addWidget(CloseButton);
  column->addLayout(buttons);
}

void ProblemsWindow::SetColumnWidths() {
  // Wide enough for the longest number and place there are, so that neither is cut.
  const ProblemStore& store = Model->Store();
  // Each field's maximum is taken on its own: places 12:80 and 3000:5 give 3000:80, at least as
  // wide as any place shown.
  Place widest;
  for (std::size_t i = 0; i < store.Size(); ++i) {
    const Place& place = store.PlaceOf(i);
    widest.offset = std::max(widest.offset, place.offset);
    widest.line = std::max(widest.line, place.line);
    widest.column = std::max(widest.column, place.column);
  }
  const QFontMetrics metrics = Table->fontMetrics();
  // Three average character widths of room beside the widest text.
  const int pad = 3 * metrics.averageCharWidth();
  const auto fit = [&](int column, const QString& text) {
    const QString title = Model->headerData(column, Qt::Horizontal).toString();
    const int widest_text =
        std::max(metrics.horizontalAdvance(title), metrics.horizontalAdvance(text));
    // A column is never narrower than its title.
    Table->setColumnWidth(column, widest_text + pad);
  };
  // The highest number shown equals the store's size, since numbers start at 1.
  fit(ProblemTableModel::kNumber, QString::number(store.Size()));
  fit(ProblemTableModel::kPlace, ProblemTableModel::PlaceText(widest));
  fit(ProblemTableModel::kKind, QStringLiteral("unknown_element"));
  // Details gets a set width; the Frame column after it stretches to fill the rest.
  Table->setColumnWidth(ProblemTableModel::kDetails, 56 * metrics.averageCharWidth());
}

void ProblemsWindow::CreateSaveDialog() {
  SaveDialog = new FileDialog(this, dialogs_);
  SaveDialog->setObjectName(QStringLiteral("ProblemsSaveDialog"));
  SaveDialog->setWindowTitle(QStringLiteral("Save Problems"));
  SaveDialog->setAcceptMode(QFileDialog::AcceptSave);
  SaveDialog->setFileMode(QFileDialog::AnyFile);
  SaveDialog->setNameFilters(
      {QString::fromLatin1(kTextFilter), QString::fromLatin1(kJsonLinesFilter)});
  // txt matches the text filter, which is listed first.
  SaveDialog->setDefaultSuffix(QStringLiteral("txt"));
  // A name typed without an extension gets the one of the file type chosen.
  connect(SaveDialog, &QFileDialog::filterSelected, SaveDialog, [this](const QString& filter) {
    SaveDialog->setDefaultSuffix(filter == QLatin1String(kJsonLinesFilter) ? QStringLiteral("jsonl")
                                                                           : QStringLiteral("txt"));
  });
  // The dialog gets the same check that WriteRows applies, refusing the log's path with this
  // message.
  SaveDialog->SetCheck(NotTheLogFile(log_, QString::fromLatin1(kListIsLogFile)));
}

void ProblemsWindow::KindChanged(QListWidgetItem*) {
  // The set is rebuilt from every item's tick, not only from the item that changed.
  ProblemTableModel::Kinds kinds;
  for (int i = 0; i < Kinds->count(); ++i) {
    const QListWidgetItem* item = Kinds->item(i);
    if (item->checkState() == Qt::Checked) kinds.set(std::size_t(item->data(Qt::UserRole).toInt()));
  }
  // itemChanged also fires for changes that leave the ticks as they were; returning then spares a
  // model reset.
  if (kinds == Model->ShownKinds()) return;
  Model->SetKinds(kinds);
  UpdateSummary();
}

void ProblemsWindow::UpdateSummary() {
  const ProblemStore& store = Model->Store();
  QString text;
  // Problems past the limit were counted but not kept, so the summary names both numbers.
  if (store.More() > 0) {
    text = QStringLiteral("The first %1 are listed; %2 more were found.")
               .arg(Problems(store.Size()))
               .arg(store.More());
  } else if (store.Size() == 0) {
    text = QStringLiteral("No problems found.");
  } else {
    text = Problems(store.Size()) + QStringLiteral(" found.");
  }
  // The shown count is added only when unticked kinds hide rows.
  if (std::size_t(Model->rowCount()) != store.Size()) {
    text += QStringLiteral(" %1 shown.").arg(Model->rowCount());
  }
  if (!complete_) {
    text += QStringLiteral(
        " The log could not be read to its end; the problems before the failure are listed.");
  }
  Summary->setText(text);
}

void ProblemsWindow::SortChanged(int column, Qt::SortOrder order) {
  if (ProblemTableModel::Sortable(column)) {
    // Sortable columns are remembered, so the indicator can be put back when a column that does
    // not sort is clicked.
    sort_column_ = column;
    sort_order_ = order;
    return;
  }
  // The blocker keeps the restored indicator from reaching SortChanged and the view again; the
  // model already ignored that column.
  const QSignalBlocker quiet(Table->horizontalHeader());
  Table->horizontalHeader()->setSortIndicator(sort_column_, sort_order_);
}

void ProblemsWindow::CopyRows() {
  std::vector<int> rows;
  for (const QItemSelectionRange& range : Table->selectionModel()->selection()) {
    // Ranges may repeat a row, so the rows are sorted and made unique below, giving view order
    // with each row once.
    for (int row = range.top(); row <= range.bottom(); ++row) rows.push_back(row);
  }
  if (rows.empty()) return;
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  std::string text;
  // The lines are built inside Busy into text, which is set on the clipboard only after the work
  // has ended.
  Busy([this, &rows, &text] {
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (i > 0) text += '\n';
      text += Model->Line(rows[i]);
    }
  });
  QApplication::clipboard()->setText(Local(text));
}

void ProblemsWindow::SaveClick() {
  // Saving is refused when no row is shown, including when every kind is unticked.
  if (Model->rowCount() == 0) {
    dialogs_.ShowMessage(this, MessageIcon::Error, QStringLiteral("Error"),
                         QString::fromLatin1(kNoDataToSave));
    return;
  }
  // Clears the name left from an earlier save, so the dialog opens without one.
  SaveDialog->selectFile(QString());
  const QString path = dialogs_.RunFileDialog(*SaveDialog);
  if (path.isEmpty()) return;
  WriteRows(path, SaveDialog->selectedNameFilter() == QLatin1String(kJsonLinesFilter));
}

void ProblemsWindow::WriteRows(const QString& path, bool json) {
  // The dialog refuses the log file; a path that got past it is refused here.
  const QString refusal = NotTheLogFile(log_, QString::fromLatin1(kListIsLogFile))(path);
  if (!refusal.isEmpty()) {
    dialogs_.ShowMessage(this, MessageIcon::Error, QStringLiteral("Error"), refusal);
    return;
  }
  const QString shown = Local(PrintableText(Local(path)));
  QString failure;
  Busy([this, &path, json, &shown, &failure] {
    // QSaveFile writes beside the target and replaces it only on commit, so a failed save leaves
    // an existing file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
      failure = QStringLiteral("Cannot create file ") + shown;
      return;
    }
    const int rows = Model->rowCount();
    std::string chunk;
    bool written = true;
    for (int row = 0; row < rows && written; ++row) {
      // JSON lines end with a line feed, text lines with a carriage return and line feed.
      chunk += json ? Model->Json(row) + '\n' : Model->Line(row) + "\r\n";
      // Rows are written in chunks of about 1 MiB and at the last row; a short write ends the
      // loop.
      if (chunk.size() >= kWriteChunk || row + 1 == rows) {
        written = file.write(chunk.data(), qint64(chunk.size())) == qint64(chunk.size());
        chunk.clear();
      }
    }
    // After a failed write, commit is never called, so the file is dropped without replacing the
    // target.
    if (!written || !file.commit()) {
      failure =
          QStringLiteral("Cannot write file ") + shown + QStringLiteral(": ") + file.errorString();
    }
  });
  // The error is shown after Busy, once the wait cursor is gone and busy_ is false again.
  if (!failure.isEmpty()) ShowGeneralError(dialogs_, this, failure);
}

void ProblemsWindow::Busy(const std::function<void()>& work) {
  busy_ = true;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // The guard runs however the work ends: it restores the cursor, clears busy_ and then carries
  // out a close put off during the work.
  const auto done = qScopeGuard([this] {
    QApplication::restoreOverrideCursor();
    busy_ = false;
    // busy_ is cleared first, so this close is accepted by closeEvent.
    if (close_after_work_) close();
  });
  WorkKeepingWindowsLive(work);
}

void ProblemsWindow::closeEvent(QCloseEvent* event) {
  // The window goes when its work has ended.
  if (busy_) {
    // The close is remembered and refused now; Busy's guard closes the window when the work ends.
    close_after_work_ = true;
    event->ignore();
    return;
  }
  QWidget::closeEvent(event);
}

}  // namespace corvanel::gui
