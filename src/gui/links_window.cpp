/*
 * Builds the links window and its sequence-problem windows. The constructor lays out the note, the
 * per-address or per-link choice, the save button, and a table that sorts through a proxy by
 * kSortRole. Show then fills the table from a reading that the window keeps. Changing the choice
 * asks the Reader for a new reading; if that fails, the combo is put back. Saving writes the kept
 * reading, not the view, as text or JSON, and a double-click maps the sorted row back to the model
 * to find that row's kept problems.
 */
#include "gui/links_window.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QSaveFile>
#include <QSignalBlocker>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QVBoxLayout>
#include <nlohmann/json.hpp>
#include <utility>

#include "engine/link_text.h"
#include "gui/file_dialog.h"
#include "gui/links_model.h"
#include "gui/named_widget.h"
#include "gui/user_dialogs.h"
#include "io/file_system.h"
#include "util/number_text.h"

namespace corvanel::gui {

namespace {

// The save check returns this refusal, and the file dialog shows it as an error.
constexpr char kLinksFileIsLogFile[] = "The links file cannot be the log file.";

std::string Local(const QString& text) {
  // Paths go to the engine and the file system as local 8-bit bytes.
  return text.toLocal8Bit().toStdString();
}

QByteArray TextFile(const LinkHealthReading& reading) {
  QByteArray text;
  // Each line of LinkTable is followed by a newline, so three lines give three '\n'.
  for (const std::string& line : LinkTable(reading.rows, reading.totals)) {
    text += QByteArray::fromStdString(line);
    text += '\n';
  }
  return text;
}

QByteArray JsonFile(const LinkHealthReading& reading) {
  // ordered_json keeps the key order LinkJson gives; dump(2) indents by two spaces.
  nlohmann::ordered_json rows = nlohmann::ordered_json::array();
  for (const LinkRow& row : reading.rows) rows.push_back(LinkJson(row));
  return QByteArray::fromStdString(rows.dump(2) + "\n");
}

// Whole or not at all: a failed write leaves an earlier file as it was.
QString WriteWholeFile(const QString& path, const QByteArray& content) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return QStringLiteral("Cannot create file ") + path;
  // A short write counts as a failure too. An empty return means success, which is what the caller
  // checks for.
  if (file.write(content) != content.size() || !file.commit())
    return QStringLiteral("Cannot write file %1: %2").arg(path, file.errorString());
  return {};
}

QString RowName(const std::optional<std::uint16_t>& word) {
  // Used in window titles, where a row without a word reads "the link".
  if (!word) return QStringLiteral("the link");
  std::string text;
  AppendHex4(text, *word);
  return QString::fromLatin1(text);
}

}  // namespace

QString SequenceProblemCountText(std::int64_t shown, std::int64_t more) {
  // For example, (0, 0) gives "No sequence problems.", (5, 0) gives "5 sequence problems.", and
  // (100, 20) gives "The first 100 of 120 sequence problems; 20 more are not shown." A shown count
  // of 0 with more above 0 takes the last form.
  if (shown == 0 && more == 0) return QStringLiteral("No sequence problems.");
  if (more == 0) return QStringLiteral("%1 sequence problems.").arg(shown);
  return QStringLiteral("The first %1 of %2 sequence problems; %3 more are not shown.")
      .arg(shown)
      .arg(shown + more)
      .arg(more);
}

LinksWindow::LinksWindow(const QString& log, Reader read, LinkHealthReading reading,
                         UserDialogs& dialogs, QWidget* parent)
    : QWidget(parent, Qt::Window), log_(log), read_(std::move(read)), dialogs_(dialogs) {
  setObjectName(QStringLiteral("LinksWindow"));
  setWindowTitle(QStringLiteral("Links - ") + PrintableText(log));
  // The program ends with its main window, whatever windows of this kind are open.
  setAttribute(Qt::WA_QuitOnClose, false);
  // Closing the window deletes it, and its child widgets and dialog go with it.
  setAttribute(Qt::WA_DeleteOnClose);
  resize(1320, 420);
  auto* column = new QVBoxLayout(this);

  Note = MakeNamed<QLabel>(this, "Note");
  // The note takes the first line that LinkTable makes for no rows and no totals; front() needs
  // that list to be non-empty.
  Note->setText(QString::fromStdString(LinkTable({}, {}).front()));
  Note->setWordWrap(true);
  column->addWidget(Note);

  auto* controls = new QHBoxLayout;
  auto* caption = MakeNamed<QLabel>(this, "ByCaption");
  caption->setText(QStringLiteral("Rows:"));
  controls->addWidget(caption);
  By = MakeNamed<QComboBox>(this, "By");
  By->addItems({QStringLiteral("Per address"), QStringLiteral("Per link")});
  caption->setBuddy(By);
  controls->addWidget(By);
  controls->addStretch(1);
  Save = MakeNamed<QPushButton>(this, "Save");
  Save->setText(QStringLiteral("&Save..."));
  controls->addWidget(Save);
  column->addLayout(controls);

  Model = new LinkTableModel(this);
  Sorted = new QSortFilterProxyModel(this);
  Sorted->setSourceModel(Model);
  // Without this role, numbers would sort as text, putting "10" before "9".
  Sorted->setSortRole(LinkTableModel::kSortRole);
  Table = MakeNamed<QTableView>(this, "Table");
  Table->setModel(Sorted);
  Table->setItemDelegateForColumn(LinkTableModel::Trouble, new TroubleBarDelegate(Table));
  Table->setSelectionBehavior(QAbstractItemView::SelectRows);
  Table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  Table->setSortingEnabled(true);
  Table->sortByColumn(LinkTableModel::Word, Qt::AscendingOrder);
  Table->verticalHeader()->hide();
  Table->horizontalHeader()->setMinimumSectionSize(40);
  column->addWidget(Table, 1);

  // The save dialog is made once and reused on every save.
  SaveDialog = new FileDialog(this, dialogs_);
  SaveDialog->setObjectName(QStringLiteral("LinksSaveDialog"));
  SaveDialog->setAcceptMode(QFileDialog::AcceptSave);
  SaveDialog->setFileMode(QFileDialog::AnyFile);
  SaveDialog->setNameFilters(
      {QStringLiteral("Plain text file (*.txt)"), QStringLiteral("JSON file (*.json)")});
  SaveDialog->setDefaultSuffix(QStringLiteral("txt"));
  // The log's path is captured in local bytes, and SameFile compares it with the chosen path, so
  // the save refuses to overwrite the log itself.
  SaveDialog->SetCheck([log = Local(log)](const QString& path) {
    return PosixFileSystem().SameFile(log, Local(path)) ? QString::fromLatin1(kLinksFileIsLogFile)
                                                        : QString();
  });
  connect(SaveDialog, &QFileDialog::filterSelected, SaveDialog, [this](const QString& filter) {
    // The suffix follows the filter, so a bare name typed under the JSON filter ends in .json, and
    // SaveClick then writes JSON.
    SaveDialog->setDefaultSuffix(filter.contains(QLatin1String("json")) ? QStringLiteral("json")
                                                                        : QStringLiteral("txt"));
  });

  connect(By, &QComboBox::currentIndexChanged, this, &LinksWindow::ByChanged);
  connect(Save, &QPushButton::clicked, this, &LinksWindow::SaveClick);
  connect(Table, &QTableView::doubleClicked, this, &LinksWindow::ShowSequenceProblems);
  // The first reading is shown through the same path that later choices use.
  Show(std::move(reading));
}

void LinksWindow::Show(LinkHealthReading reading) {
  reading_ = std::move(reading);
  // Blocking signals keeps setCurrentIndex from calling ByChanged, which would read the log again.
  const QSignalBlocker quiet(By);
  By->setCurrentIndex(reading_.by_link ? 1 : 0);
  // SetRows takes its rows by value, so the model gets a copy; reading_ keeps its own rows for
  // saving and for the problem lookup.
  Model->SetRows(reading_.rows);
  Table->resizeColumnsToContents();
  Table->resizeRowsToContents();
  // Room for the bar.
  Table->setColumnWidth(LinkTableModel::Trouble, 200);
}

void LinksWindow::ByChanged(int index) {
  const bool by_link = index == 1;
  // Choosing the current mode again does not read the log again.
  if (by_link == reading_.by_link) return;
  std::optional<LinkHealthReading> reading = read_(by_link);
  if (!reading) {
    // The log could not be read again: the table stays as it was, and so does the choice.
    const QSignalBlocker quiet(By);
    By->setCurrentIndex(reading_.by_link ? 1 : 0);
    return;
  }
  Show(std::move(*reading));
}

void LinksWindow::SaveClick() {
  // Clears the previous name so each save starts without a file name.
  SaveDialog->selectFile(QString());
  const QString path = dialogs_.RunFileDialog(*SaveDialog);
  // An empty path means the dialog was cancelled.
  if (path.isEmpty()) return;
  // The check ignores case, so "Links.JSON" is written as JSON; any other ending gives text.
  const bool json = path.endsWith(QLatin1String(".json"), Qt::CaseInsensitive);
  const QString failure = WriteWholeFile(path, json ? JsonFile(reading_) : TextFile(reading_));
  if (!failure.isEmpty()) ShowGeneralError(dialogs_, this, failure);
}

void LinksWindow::ShowSequenceProblems(const QModelIndex& index) {
  if (!index.isValid()) return;
  // The view's row is its sorted position; for example, after sorting by trouble, view row 0 may
  // be model row 12.
  const int row = Sorted->mapToSource(index).row();
  const std::optional<std::uint16_t> word = reading_.rows[static_cast<std::size_t>(row)].word;
  // Problems are keyed by the optional word, so the per-link row finds its entry under no word; a
  // row with no entry gets an empty set.
  const auto found = reading_.problems.find(word);
  KeptSequenceProblems problems =
      found == reading_.problems.end() ? KeptSequenceProblems{} : found->second;
  // The problems window is a child of this window, so it is deleted when this window is.
  auto* window = new SequenceProblemsWindow(
      QStringLiteral("Sequence problems of %1 - %2").arg(RowName(word), PrintableText(log_)),
      Local(log_), std::move(problems), this);
  window->show();
}

SequenceProblemsWindow::SequenceProblemsWindow(const QString& title, const std::string& log,
                                               KeptSequenceProblems problems, QWidget* parent)
    : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("SequenceProblemsWindow"));
  setWindowTitle(title);
  setAttribute(Qt::WA_QuitOnClose, false);
  setAttribute(Qt::WA_DeleteOnClose);
  resize(700, 400);
  auto* column = new QVBoxLayout(this);
  Count = MakeNamed<QLabel>(this, "Count");
  Count->setText(
      SequenceProblemCountText(static_cast<std::int64_t>(problems.kept.size()), problems.more));
  column->addWidget(Count);
  List = MakeNamed<QListView>(this, "List");
  // All lines are alike, so the list need not measure each of a hundred thousand.
  List->setUniformItemSizes(true);
  // The list owns its model, which takes the kept problems by move.
  List->setModel(new SequenceProblemListModel(log, std::move(problems.kept), List));
  column->addWidget(List, 1);
}

}  // namespace corvanel::gui
