// Analysis > Problems... and its window: the entry checks of a run, the table against the
// engine's own listing, the filter by kind, the sort by place, copying and saving rows,
// and a log with more than a million problems.
#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <set>

#include "engine/problem_text.h"
#include "gui/main_window.h"
#include "gui/problem_store.h"
#include "gui/problem_table_model.h"
#include "gui/problems_window.h"
#include "gui/report_pane.h"
#include "run/problem_listing.h"
#include "scripted_dialogs.h"
#include "test_support.h"
#include "uecp_fixture.h"

using namespace corvanel::gui;
using namespace corvanel::gui::testing;
using corvanel::Problem;
using corvanel::ProblemKind;

namespace {

// Wraps the bytes from the fixture helpers in a QByteArray unchanged; the size is cast to
// qsizetype, so the vector must fit in it.
QByteArray Bytes(const std::vector<std::uint8_t>& bytes) {
  return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

// Every kind but too_long and unknown_element, revealed out of the order of their places:
// the stuffing error inside the first frame comes before that frame's CRC failure, and a
// stretch outside frames is listed where it ends.
QByteArray MixedLog() {
  // The two leading characters belong to no frame, so the binary listing starts with an outside
  // problem at offset 0: the first row's Place "0 (0x0)" and Details "2 bytes outside frames".
  QByteArray log("ab");
  log += Bytes(corvanel::testing::Hex("FE 00 FD 05 00 00 00 7B 3F FF"));  // stuffing, crc
  log += Bytes(corvanel::testing::Hex("FF"));                             // unopened
  log += Bytes(corvanel::testing::Hex("FE 01 02 FF"));                    // too_short
  log += Bytes(corvanel::testing::EncodeFrame(0x0041, {0x01, 0, 0, 0x12, 0x34}, 6));
  log += Bytes(corvanel::testing::EncodeFrame(0x0041, {0x0A, 0, 0, 9, 0}));  // element_length
  log += Bytes(corvanel::testing::Hex("FE 00 00"));                          // unclosed by FE
  log += PiFrame(0x0041);
  log += Bytes(corvanel::testing::Hex("FE 00"));  // unclosed by the end
  return log;
}

// The same bytes as a text log, seven pairs a line. Each line ends in a separator, so
// that a frame goes on over the line end.
QByteArray AsText(const QByteArray& bytes, const char* line_end) {
  // Each line takes up to seven bytes: 16 bytes give three lines with 7, 7 and 2 pairs. Each line
  // is "TX: ", the pairs in upper-case hex separated by spaces, then a comma and `line_end`.
  QByteArray text;
  for (qsizetype at = 0; at < bytes.size(); at += 7) {
    text += "TX: " + bytes.mid(at, 7).toHex(' ').toUpper() + ',' + line_end;
  }
  return text;
}

// What the engine lists for `log`, with `shown` as the path in the lines.
struct Listing {
  // The four lists are filled together, one entry per problem in the order found, so index i in
  // each of them describes the same problem.
  QStringList lines;
  QStringList json;
  QList<ProblemKind> kinds;
  QList<qint64> offsets;
};

// Appends every problem the engine reports to the Listing it refers to. Only a reference is held,
// so the Listing must outlive the Collector.
class Collector final : public corvanel::ProblemSink {
 public:
  Collector(Listing& listing, std::string shown) : listing_(listing), shown_(std::move(shown)) {}
  void TakeProblem(const Problem& problem) override {
    // The path goes in as local 8-bit text and comes back through fromLocal8Bit, the same way Rows
    // reads the window's lines, so the two can be compared string for string.
    listing_.lines.append(QString::fromLocal8Bit(corvanel::ProblemLine(shown_, problem)));
    listing_.json.append(QString::fromStdString(corvanel::ProblemJson(problem).dump()));
    listing_.kinds.append(problem.kind);
    listing_.offsets.append(problem.place.offset);
  }

 private:
  Listing& listing_;
  // The path printed in each line. It can differ from the path that was read.
  std::string shown_;
};

// Reads `log` with Autodetect and prints `shown` in the lines; only the control-character test
// passes two different paths. RecordingHost takes whatever the engine reports to its host, so
// nothing reaches the dialogs.
Listing EngineListing(const QString& log, const QString& shown) {
  Listing listing;
  Collector collector(listing, shown.toLocal8Bit().toStdString());
  corvanel::testing::RecordingHost host;
  corvanel::ListProblems(log.toLocal8Bit().toStdString(), corvanel::LogTypeSelection::Autodetect,
                         host, collector);
  return listing;
}

// Keeps the lines whose kind is in `kinds`, in the order found. This is the expected content of
// the table once only those kinds are ticked.
QStringList Keep(const Listing& listing, const QList<ProblemKind>& kinds) {
  QStringList kept;
  for (qsizetype i = 0; i < listing.lines.size(); ++i) {
    if (kinds.contains(listing.kinds[i])) kept.append(listing.lines[i]);
  }
  return kept;
}

// Notes the rows that the view asks for.
class CountingProxy final : public QIdentityProxyModel {
 public:
  // data() is const in the model interface, hence the mutable set. Every role that is asked for
  // records its row, and the set counts each row once.
  QVariant data(const QModelIndex& index, int role) const override {
    rows.insert(index.row());
    return QIdentityProxyModel::data(index, role);
  }
  mutable std::set<int> rows;
};

}  // namespace

// init and cleanup give each test function, and each data row, a fresh temporary folder, fresh
// scripted dialogs and a fresh main form.
class ProblemsWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void entryChecksAsStart_data();
  void entryChecksAsStart();
  void listsWhatEngineLists_data();
  void listsWhatEngineLists();
  void cellsShowPlaceKindDetailsAndFrame();
  void filterShowsTickedKinds();
  void sortsByPlaceKindOrNumber();
  void copiesSelectedRowsAsLines();
  void savesRowsShown_data();
  void savesRowsShown();
  void typedNameGetsExtensionOfFileType_data();
  void typedNameGetsExtensionOfFileType();
  void saveRefusals_data();
  void saveRefusals();
  void controlCharactersOfPathShowAsQuestionMarks();
  void readFailureSaysListIsShort();
  void closeDuringListingOpensNoWindow();
  void millionProblemsStayCheap();

 private:
  // Returns the path inside the temporary folder. The result of WriteFile is ignored, so a failed
  // write only shows later, as a missing or different log.
  QString Write(const QString& name, const QByteArray& content);
  // Triggers Problems... and returns the window it opened, or nullptr.
  ProblemsWindow* OpenProblems(const QString& log);
  static QStringList Rows(const ProblemsWindow& window);
  static void ClickHeader(ProblemsWindow& window, int column);

  // cleanup resets these in the reverse of their creation order. The form goes before the dialogs
  // it was built on, and the folder goes last.
  std::unique_ptr<QTemporaryDir> dir;
  std::unique_ptr<ScriptedDialogs> dialogs;
  std::unique_ptr<TForm1> form;
};

void ProblemsWindowTest::init() {
  dir = std::make_unique<QTemporaryDir>();
  QVERIFY(dir->isValid());
  dialogs = std::make_unique<ScriptedDialogs>();
  form = std::make_unique<TForm1>(*dialogs);
}

void ProblemsWindowTest::cleanup() {
  form.reset();
  dialogs.reset();
  dir.reset();
}

QString ProblemsWindowTest::Write(const QString& name, const QByteArray& content) {
  const QString path = dir->filePath(name);
  // A failed write is not reported here; the later comparisons catch it.
  WriteFile(path, content);
  return path;
}

ProblemsWindow* ProblemsWindowTest::OpenProblems(const QString& log) {
  form->OpenFile(log);
  // Counting before and after the trigger tells a newly opened window from an earlier one. Only
  // children of the form are found, so the window must be parented to it.
  const auto before = form->findChildren<ProblemsWindow*>().size();
  form->Problems1->trigger();
  const QList<ProblemsWindow*> windows = form->findChildren<ProblemsWindow*>();
  // The newest window is taken to be the last child found.
  return windows.size() > before ? windows.back() : nullptr;
}

QStringList ProblemsWindowTest::Rows(const ProblemsWindow& window) {
  QStringList rows;
  // Reads through the model's Line, so the result follows the model's current sort and filter, not
  // what is painted.
  for (int row = 0; row < window.Model->rowCount(); ++row) {
    rows.append(QString::fromLocal8Bit(window.Model->Line(row)));
  }
  return rows;
}

void ProblemsWindowTest::ClickHeader(ProblemsWindow& window, int column) {
  QHeaderView* header = window.Table->horizontalHeader();
  // sectionViewportPosition is in viewport coordinates, the same frame as the click on
  // header->viewport(). Taking the middle of the section keeps the click away from the section
  // borders.
  const QPoint middle(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                      header->height() / 2);
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, middle);
}

void ProblemsWindowTest::entryChecksAsStart_data() {
  // "." names the temporary folder itself. It exists but is no file, so it must get the same
  // message as a missing file.
  QTest::addColumn<QString>("opened");  // relative to the temporary folder; "" opens nothing
  QTest::addColumn<QString>("message");
  QTest::newRow("nothing opened") << ""
                                  << "No log file opened.";
  QTest::newRow("missing file") << "missing.bin"
                                << "Log file not exists.";
  QTest::newRow("folder") << "."
                          << "Log file not exists.";
}

void ProblemsWindowTest::entryChecksAsStart() {
  QFETCH(QString, opened);
  QFETCH(QString, message);
  // With "" the form never gets a log name, which exercises the first entry check.
  if (!opened.isEmpty()) form->OpenFile(dir->filePath(opened));
  form->Problems1->trigger();
  QCOMPARE(dialogs->messageTexts(), QStringList({message}));
  QCOMPARE(dialogs->messages[0].title, QStringLiteral("Error"));
  QVERIFY(dialogs->messages[0].icon == MessageIcon::Error);
  QVERIFY(form->findChildren<ProblemsWindow*>().isEmpty());
  // A gauge and memo still at zero show that a refused entry check starts no listing and writes no
  // report.
  QCOMPARE(form->Gauge1->value(), 0);
  QCOMPARE(form->Memo1->LineCount(), 0);
}

void ProblemsWindowTest::listsWhatEngineLists_data() {
  QTest::addColumn<QByteArray>("content");
  QTest::addColumn<QString>("type");   // the selector's text
  QTest::addColumn<QString>("place");  // the Place of the first row
  QTest::newRow("binary") << MixedLog() << "Autodetect"
                          << "0 (0x0)";
  QTest::newRow("text, LF") << AsText(MixedLog(), "\n") << "Autodetect"
                            << "1:17";
  QTest::newRow("text, CR LF") << AsText(MixedLog(), "\r\n") << "Text"
                               << "1:17";
  // The selector decides: the text log read as binary is all outside frames.
  QTest::newRow("text read as binary") << AsText(MixedLog(), "\n") << "Binary"
                                       << "0 (0x0)";
}

void ProblemsWindowTest::listsWhatEngineLists() {
  QFETCH(QByteArray, content);
  QFETCH(QString, type);
  QFETCH(QString, place);
  const QString log = Write("mixed.log", content);
  form->CBFTYP->setCurrentText(type);
  ProblemsWindow* window = OpenProblems(log);
  QVERIFY(window);
  QVERIFY(window->isVisible());
  QCOMPARE(window->windowTitle(), QStringLiteral("Problems - ") + log);

  Listing expected;
  // The expected lines are built with the same path as the window's title, so the two listings
  // must match character for character.
  Collector collector(expected, log.toStdString());
  corvanel::testing::RecordingHost host;
  corvanel::ListProblems(log.toStdString(),
                         static_cast<corvanel::LogTypeSelection>(form->CBFTYP->currentIndex()),
                         host, collector);
  // These floors keep the equality below from passing on an almost empty listing. The text log
  // read as binary must still give at least one problem; the other rows must give at least nine.
  QVERIFY(expected.lines.size() >= (type == "Binary" ? 1 : 9));
  QCOMPARE(Rows(*window), expected.lines);
  QCOMPARE(window->Model->index(0, ProblemTableModel::kPlace).data().toString(), place);
  // The singular form is used only when exactly one problem is found.
  QCOMPARE(window->Summary->text(),
           expected.lines.size() == 1
               ? QStringLiteral("1 problem found.")
               : QStringLiteral("%1 problems found.").arg(expected.lines.size()));
  // Every kind with its count, in the order of the listing's names.
  QStringList kinds;
  for (int i = 0; i < window->Kinds->count(); ++i) kinds.append(window->Kinds->item(i)->text());
  QStringList counts;
  // Every kind gets an entry, with "(0)" where the log has none, so the list always has
  // kProblemKinds items.
  for (std::size_t kind = 0; kind < corvanel::kProblemKinds; ++kind) {
    counts.append(QStringLiteral("%1 (%2)")
                      .arg(QLatin1String(corvanel::kProblemKindNames[kind]))
                      .arg(expected.kinds.count(static_cast<ProblemKind>(kind))));
  }
  QCOMPARE(kinds, counts);
  // The gauge at 100 with no messages shows that the listing reached its end without error. The
  // memo stays empty because Problems... writes no report.
  QCOMPARE(form->Gauge1->value(), 100);
  QVERIFY(dialogs->messages.isEmpty());
  QCOMPARE(form->Memo1->LineCount(), 0);
}

void ProblemsWindowTest::cellsShowPlaceKindDetailsAndFrame() {
  ProblemsWindow* window = OpenProblems(Write("mixed.bin", MixedLog()));
  QVERIFY(window);
  // Collects the display text of every column of one model row, in column order.
  const auto row = [window](int row) {
    QStringList cells;
    for (int column = 0; column < ProblemTableModel::kColumns; ++column) {
      cells.append(window->Model->index(row, column).data().toString());
    }
    return cells;
  };
  // The Number column follows the order found. So row 2, the stuffing problem at offset 4, comes
  // before row 3, the crc problem at offset 2. The outside and stuffing rows have an empty Frame
  // cell.
  QCOMPARE(row(0), QStringList({"1", "0 (0x0)", "outside", "2 bytes outside frames", ""}));
  QCOMPARE(row(1), QStringList({"2", "4 (0x4)", "stuffing",
                                "escape byte FD followed by 05, not 00, 01 or 02", ""}));
  QCOMPARE(row(2), QStringList({"3", "2 (0x2)", "crc", "CRC failure: received 7B3F, computed 52B6",
                                "FE 00 05 00 00 00 7B 3F FF"}));
  // The place's tooltip has the offset in a text log too; the frame's breaks into lines.
  QCOMPARE(window->Model->index(2, ProblemTableModel::kPlace).data(Qt::ToolTipRole).toString(),
           QStringLiteral("offset 2 (0x2)"));
  // For this frame the tooltip is exactly the cell's text.
  QCOMPARE(window->Model->index(2, ProblemTableModel::kFrame).data(Qt::ToolTipRole).toString(),
           QStringLiteral("FE 00 05 00 00 00 7B 3F FF"));
}

void ProblemsWindowTest::filterShowsTickedKinds() {
  const QString log = Write("mixed.bin", MixedLog());
  // The engine's own listing is the reference for every comparison in this test.
  const Listing expected = EngineListing(log, log);
  ProblemsWindow* window = OpenProblems(log);
  QVERIFY(window);
  const auto tick = [window](ProblemKind kind, bool on) {
    // Item i of the Kinds list is ProblemKind i, so a kind's integer value is its row in the list.
    window->Kinds->item(int(kind))->setCheckState(on ? Qt::Checked : Qt::Unchecked);
  };
  tick(ProblemKind::Outside, false);
  tick(ProblemKind::Crc, false);
  const QList<ProblemKind> rest = {ProblemKind::Stuffing,      ProblemKind::Unopened,
                                   ProblemKind::TooShort,      ProblemKind::FieldLength,
                                   ProblemKind::ElementLength, ProblemKind::Unclosed};
  QCOMPARE(Rows(*window), Keep(expected, rest));
  // Once the filter hides rows, the summary keeps the full count and adds how many rows are shown.
  QCOMPARE(window->Summary->text(), QStringLiteral("%1 problems found. %2 shown.")
                                        .arg(expected.lines.size())
                                        .arg(Keep(expected, rest).size()));
  // After this step and the next, only Crc is ticked.
  for (const ProblemKind kind : rest) tick(kind, false);
  tick(ProblemKind::Crc, true);
  QCOMPARE(Rows(*window), Keep(expected, {ProblemKind::Crc}));
  // A kind that the log does not have cannot be ticked off.
  QVERIFY(!(window->Kinds->item(int(ProblemKind::TooLong))->flags() & Qt::ItemIsEnabled));
  // Ticking every kind, the disabled ones included, brings back the whole listing in the order
  // found.
  for (std::size_t kind = 0; kind < corvanel::kProblemKinds; ++kind) tick(ProblemKind(kind), true);
  QCOMPARE(Rows(*window), expected.lines);
}

void ProblemsWindowTest::sortsByPlaceKindOrNumber() {
  const QString log = Write("mixed.bin", MixedLog());
  const Listing expected = EngineListing(log, log);
  ProblemsWindow* window = OpenProblems(log);
  QVERIFY(window);
  QVERIFY(QTest::qWaitForWindowExposed(window));
  // The place order comes from the engine listing and not from the window, so the window's sort is
  // checked against an independent result.
  QStringList by_place = expected.lines;
  QList<qint64> offsets = expected.offsets;
  // The order of places, and of the listing where places are equal.
  QList<int> order;
  for (int i = 0; i < offsets.size(); ++i) order.append(i);
  // A stable sort keeps the order found among rows at the same offset. The window's ascending
  // Place sort must break ties the same way.
  std::stable_sort(order.begin(), order.end(),
                   [&offsets](int a, int b) { return offsets[a] < offsets[b]; });
  for (int i = 0; i < order.size(); ++i) by_place[i] = expected.lines[order[i]];
  // Makes sure MixedLog's order found differs from its place order; otherwise the sort check would
  // prove nothing.
  QVERIFY(by_place != expected.lines);
  QStringList reversed(by_place.rbegin(), by_place.rend());

  ClickHeader(*window, ProblemTableModel::kPlace);
  QCOMPARE(Rows(*window), by_place);
  // A second click on the same header sorts descending. The result is the exact reverse of the
  // ascending rows, so tied offsets also come out in reverse order found.
  ClickHeader(*window, ProblemTableModel::kPlace);
  QCOMPARE(Rows(*window), reversed);
  // Details do not sort: the order and the indicator stay.
  ClickHeader(*window, ProblemTableModel::kDetails);
  QCOMPARE(Rows(*window), reversed);
  QCOMPARE(window->Table->horizontalHeader()->sortIndicatorSection(),
           int(ProblemTableModel::kPlace));
  // The filter keeps the order.
  window->Kinds->item(int(ProblemKind::Outside))->setCheckState(Qt::Unchecked);
  QStringList reversed_without_outside = reversed;
  // Lines read "path: offset N (0xN): kind: details", so ": outside: " matches just the kind part.
  reversed_without_outside.removeIf(
      [](const QString& line) { return line.contains(": outside: "); });
  QCOMPARE(Rows(*window), reversed_without_outside);
  window->Kinds->item(int(ProblemKind::Outside))->setCheckState(Qt::Checked);
  // Kinds go by their names, each in the order found.
  QList<int> by_kind = order;
  // Sorting the indices first restores the order found. The stable sort by name then keeps each
  // kind's rows in that order, not in the place order that `order` held.
  std::sort(by_kind.begin(), by_kind.end());
  std::stable_sort(by_kind.begin(), by_kind.end(), [&expected](int a, int b) {
    return corvanel::NameOf(expected.kinds[a]) < corvanel::NameOf(expected.kinds[b]);
  });
  QStringList kinds_in_order;
  for (const int i : by_kind) kinds_in_order.append(expected.lines[i]);
  ClickHeader(*window, ProblemTableModel::kKind);
  QCOMPARE(Rows(*window), kinds_in_order);
  // The number is the order found.
  ClickHeader(*window, ProblemTableModel::kNumber);
  // Number ascending gives back exactly the engine's order.
  QCOMPARE(Rows(*window), expected.lines);
}

void ProblemsWindowTest::copiesSelectedRowsAsLines() {
  const QString log = Write("mixed.bin", MixedLog());
  const Listing expected = EngineListing(log, log);
  ProblemsWindow* window = OpenProblems(log);
  QVERIFY(window);
  // Key presses go to the active window, so the test waits for activation and not just exposure.
  QVERIFY(QTest::qWaitForWindowActive(window));
  QTableView* table = window->Table;
  table->setFocus();
  const auto click = [table](int row, Qt::KeyboardModifiers keys) {
    // visualRect is in viewport coordinates, which suits a click on table->viewport(). The Kind
    // column is clicked, and the click selects the whole row.
    const QRect cell = table->visualRect(table->model()->index(row, ProblemTableModel::kKind));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, keys, cell.center());
  };
  // Clearing first keeps a copy that did nothing from passing on stale clipboard text.
  QGuiApplication::clipboard()->clear();
  click(3, Qt::NoModifier);
  click(1, Qt::ControlModifier);
  // Row 3 is clicked before row 1, yet the copy lists row 1 first: rows follow the display order,
  // not the order they were picked in.
  QTest::keyClick(table, Qt::Key_C, Qt::ControlModifier);
  // In the order shown, one line each, as the command line prints them.
  QCOMPARE(QGuiApplication::clipboard()->text(), expected.lines[1] + '\n' + expected.lines[3]);

  ClickHeader(*window, ProblemTableModel::kPlace);
  ClickHeader(*window, ProblemTableModel::kPlace);  // descending: the last place first
  // With Place descending, row 0 has the greatest offset. In MixedLog that is the last problem
  // found, the frame left unclosed at the end.
  click(0, Qt::NoModifier);
  QTest::keyClick(table, Qt::Key_C, Qt::ControlModifier);
  QCOMPARE(QGuiApplication::clipboard()->text(), expected.lines.back());

  QTest::keyClick(table, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(table, Qt::Key_C, Qt::ControlModifier);
  // Ctrl+A selects every shown row. The copy joins them with LF and has no line break after the
  // last one.
  QCOMPARE(QGuiApplication::clipboard()->text(), Rows(*window).join('\n'));
  QCOMPARE(Rows(*window).size(), expected.lines.size());
}

void ProblemsWindowTest::savesRowsShown_data() {
  QTest::addColumn<bool>("json");
  QTest::addColumn<bool>("text");    // a text log, else binary
  QTest::addColumn<bool>("filter");  // only the crc and stuffing rows
  QTest::newRow("text file, binary log") << false << false << false;
  QTest::newRow("text file, text log") << false << true << false;
  QTest::newRow("text file, filtered") << false << false << true;
  QTest::newRow("JSON Lines, binary log") << true << false << false;
  QTest::newRow("JSON Lines, text log") << true << true << false;
  QTest::newRow("JSON Lines, filtered") << true << true << true;
}

void ProblemsWindowTest::savesRowsShown() {
  // Text as the command line's lines with CR LF, as every text file of the program;
  // JSON Lines one ProblemJson object per line with LF, as the format has it.
  QFETCH(bool, json);
  QFETCH(bool, text);
  QFETCH(bool, filter);
  const QString log = Write("mixed.log", text ? AsText(MixedLog(), "\r\n") : MixedLog());
  const Listing expected = EngineListing(log, log);
  ProblemsWindow* window = OpenProblems(log);
  QVERIFY(window);
  const QList<ProblemKind> kept = {ProblemKind::Crc, ProblemKind::Stuffing};
  if (filter) {
    for (int i = 0; i < window->Kinds->count(); ++i) {
      // Relies on item i being ProblemKind i; every kind but crc and stuffing is unticked.
      if (!kept.contains(ProblemKind(i))) window->Kinds->item(i)->setCheckState(Qt::Unchecked);
    }
  }
  QByteArray wanted;
  for (qsizetype i = 0; i < expected.lines.size(); ++i) {
    if (filter && !kept.contains(expected.kinds[i])) continue;
    // Rows the filter hides are skipped, and the order found is kept. JSON Lines are UTF-8 and end
    // in LF; text lines are local 8-bit and end in CR LF.
    wanted += json ? expected.json[i].toUtf8() + '\n' : expected.lines[i].toLocal8Bit() + "\r\n";
  }
  // Floors against a vacuous match: at least two kept rows when filtered and nine otherwise.
  QVERIFY(wanted.count('\n') >= (filter ? 2 : 9));
  const QString saved = dir->filePath("saved.out");
  // The second argument is the file type picked in the dialog, and it is what selects the format.
  dialogs->setNextFileName(saved, QString::fromLatin1(json ? ProblemsWindow::kJsonLinesFilter
                                                           : ProblemsWindow::kTextFilter));
  window->SaveButton->click();
  // Exactly one dialog came up, the save dialog, and saving raised no message.
  QCOMPARE(dialogs->shownDialogs, QStringList({"ProblemsSaveDialog"}));
  QVERIFY(dialogs->messages.isEmpty());
  QCOMPARE(ReadFile(saved), wanted);
}

void ProblemsWindowTest::typedNameGetsExtensionOfFileType_data() {
  QTest::addColumn<QString>("filter");
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QString>("saved");
  QTest::addColumn<bool>("json");
  const QString text = QString::fromLatin1(ProblemsWindow::kTextFilter);
  const QString lines = QString::fromLatin1(ProblemsWindow::kJsonLinesFilter);
  QTest::newRow("text") << text << "list"
                        << "list.txt" << false;
  QTest::newRow("JSON Lines") << lines << "list"
                              << "list.jsonl" << true;
  // The file type decides the content, whatever the name.
  QTest::newRow("JSON Lines named .txt") << lines << "list.txt"
                                         << "list.txt" << true;
}

void ProblemsWindowTest::typedNameGetsExtensionOfFileType() {
  QFETCH(QString, filter);
  QFETCH(QString, typed);
  QFETCH(QString, saved);
  QFETCH(bool, json);
  const QString log = Write("mixed.bin", MixedLog());
  const Listing expected = EngineListing(log, log);
  ProblemsWindow* window = OpenProblems(log);
  QVERIFY(window);
  // Simulates a name typed into the dialog. The file type adds .txt or .jsonl only when the typed
  // name has no extension, as the "list.txt" row shows.
  dialogs->typeNextFileName(dir->filePath(typed), filter);
  window->SaveButton->click();
  QVERIFY(dialogs->messages.isEmpty());
  const QByteArray first =
      json ? expected.json[0].toUtf8() + '\n' : expected.lines[0].toLocal8Bit() + "\r\n";
  // Only the first line is checked, since the point is which format the file type chose.
  QVERIFY(ReadFile(dir->filePath(saved)).startsWith(first));
}

void ProblemsWindowTest::saveRefusals_data() {
  QTest::addColumn<QString>("target");  // "log" for the log itself, "" to untick every kind
  QTest::addColumn<QString>("title");
  QTest::addColumn<QString>("message");  // "%1" is the target
  QTest::newRow("no rows shown") << ""
                                 << "Error"
                                 << "No data to save.";
  QTest::newRow("onto the log") << "log"
                                << "Error"
                                << "The problem list cannot be the log file.";
  QTest::newRow("into a missing folder") << "no-such-folder/list.txt"
                                         << "Corvanel"
                                         << "Cannot create file %1.";
  QTest::newRow("onto a folder") << "folder"
                                 << "Corvanel"
                                 << "Cannot create file %1.";
}

void ProblemsWindowTest::saveRefusals() {
  QFETCH(QString, target);
  QFETCH(QString, title);
  QFETCH(QString, message);
  const QString log = Write("mixed.bin", MixedLog());
  ProblemsWindow* window = OpenProblems(log);
  QVERIFY(window);
  // An empty target unticks every kind, so no row is shown and the save is refused before any file
  // is chosen or written.
  if (target.isEmpty()) {
    for (int i = 0; i < window->Kinds->count(); ++i) {
      window->Kinds->item(i)->setCheckState(Qt::Unchecked);
    }
  }
  // The folder exists for every row, so the "folder" target always meets an existing directory.
  QVERIFY(QDir(dir->path()).mkdir("folder"));
  const QString path = target == "log" ? log : dir->filePath(target);
  dialogs->setNextFileName(path);
  window->SaveButton->click();
  // The message names the path as chosen. Per the data rows, the checks made before writing use
  // the title "Error", and a file that cannot be created uses "Corvanel".
  QCOMPARE(dialogs->messageTexts(),
           QStringList({message.contains("%1") ? message.arg(path) : message}));
  QCOMPARE(dialogs->messages[0].title, title);
  // The log is unchanged byte for byte and no file appeared beside it; QDir::Files leaves the
  // folder out of the list.
  QCOMPARE(ReadFile(log), MixedLog());
  QCOMPARE(QDir(dir->path()).entryList(QDir::Files), QStringList({"mixed.bin"}));
}

void ProblemsWindowTest::controlCharactersOfPathShowAsQuestionMarks() {
  // A name with a line break and a tab: neither may start a line or a column of its own.
  const QString log = Write(QStringLiteral("two\nlines\tand.bin"), MixedLog());
  ProblemsWindow* window = OpenProblems(log);
  QVERIFY(window);
  // Each control character shows as '?' in the title and in every line, while the file read keeps
  // its real name.
  const QString shown = dir->filePath(QStringLiteral("two?lines?and.bin"));
  QCOMPARE(window->windowTitle(), QStringLiteral("Problems - ") + shown);
  // The engine reads the real path and prints the question-mark path, which is what the window
  // must show.
  QCOMPARE(Rows(*window), EngineListing(log, shown).lines);
  QVERIFY(Rows(*window)[0].startsWith(shown + ": offset 0 (0x0): "));
}

void ProblemsWindowTest::readFailureSaysListIsShort() {
  // The problems before the failure are listed and the window says the list is short.
  corvanel::testing::FaultyFileSystem files;
  // The log is 40000 four-byte frames, 160000 bytes in all, so reads fail part way and only part
  // of the frames get listed.
  files.fail_read_at = 100000;
  QByteArray log;
  for (int i = 0; i < 40000; ++i) log += Bytes(corvanel::testing::Hex("FE 01 02 FF"));
  const QString path = Write("failing.bin", log);
  auto store = std::make_unique<ProblemStore>();
  corvanel::testing::RecordingHost host;
  // ListProblems still returns true here, and the host records exactly one error for the failed
  // read.
  QVERIFY(corvanel::ListProblems(path.toStdString(), corvanel::LogTypeSelection::Binary, host,
                                 *store, files));
  QCOMPARE(host.errors.size(), std::size_t(1));
  const std::size_t found = store->Size();
  QVERIFY(found > 0 && found < 40000);
  // Built straight from the store instead of through the menu, so only the summary's wording is
  // checked.
  ProblemsWindow window(std::move(store), path, false, *dialogs);
  QCOMPARE(window.Summary->text(),
           QStringLiteral("%1 problems found. The log could not be read to its end; the "
                          "problems before the failure are listed.")
               .arg(found));
}

void ProblemsWindowTest::closeDuringListingOpensNoWindow() {
  // As with Start: the listing goes on to its end, then the main window closes, and no
  // Problems window comes up after it.
  QByteArray block;
  // Each block holds 4096 pi frames, each followed by an FF byte. The log repeats the block up to
  // about 8 MiB, enough that the gauge passes 50 while listing is still going.
  for (int i = 0; i < 4096; ++i) block += PiFrame(std::uint16_t(0x0040 + i % 3)) + '\xFF';
  const QString log = Write("large.bin", block.repeated(8 * 1024 * 1024 / block.size()));
  // Turned off so that closing the only visible window cannot quit the application mid-test;
  // turned back on once Problems... returns.
  QApplication::setQuitOnLastWindowClosed(false);
  form->show();
  QVERIFY(QTest::qWaitForWindowExposed(form.get()));
  bool openAfterClose = false;
  // At 50 the form is asked to close. openAfterClose records that it is still visible right after
  // close(), because the listing has to finish first.
  connect(form->Gauge1, &QProgressBar::valueChanged, this, [this, &openAfterClose](int value) {
    if (value != 50) return;
    form->close();
    openAfterClose = form->isVisible();
  });
  const ProblemsWindow* window = OpenProblems(log);
  QApplication::setQuitOnLastWindowClosed(true);
  QVERIFY(openAfterClose);
  QVERIFY(!form->isVisible());
  QCOMPARE(form->Gauge1->value(), 100);
  QVERIFY(!window);
  QVERIFY(dialogs->messages.isEmpty());
}

void ProblemsWindowTest::millionProblemsStayCheap() {
  // Each FF is a stray stop byte and a stretch outside frames that the next start byte
  // ends; FE 00 FF is a frame too short: three problems per four bytes.
  constexpr int kUnits = 350000;
  // 350000 units of four bytes make a 1400000-byte log. At three problems per unit that is 1050000
  // problems.
  const QString log = Write("million.bin", QByteArray("\xFF\xFE\x00\xFF", 4).repeated(kUnits));
  form->show();
  QElapsedTimer timer;
  timer.start();
  ProblemsWindow* window = OpenProblems(log);
  qInfo("Problems... over %d problems took %lld ms", 3 * kUnits, timer.elapsed());
  QVERIFY(window);
  const ProblemStore& store = window->Model->Store();
  // The store keeps the first 1000000 problems and only counts the other 50000, as More.
  QCOMPARE(store.Size(), std::size_t(1000000));
  QCOMPARE(window->Model->rowCount(), 1000000);
  QCOMPARE(store.More(), std::uint64_t(3 * kUnits - 1000000));
  QCOMPARE(window->Summary->text(),
           QStringLiteral("The first 1000000 problems are listed; 50000 more were found."));
  // 1000000 is 3 × 333333 + 1. The stored problems are therefore 333333 whole units plus the first
  // problem of the next unit, an unopened one: 333334 unopened and 333333 too_short.
  QCOMPARE(window->Kinds->item(int(ProblemKind::Unopened))->text(),
           QStringLiteral("unopened (333334)"));
  QCOMPARE(window->Kinds->item(int(ProblemKind::TooShort))->text(),
           QStringLiteral("too_short (333333)"));
  // No text is kept per row: the records and the frames' bytes are all there is.
  QVERIFY2(store.HeldBytes() < 80 * store.Size(), qPrintable(QString::number(store.HeldBytes())));
  QCOMPARE(
      QString::fromStdString(window->Model->Line(999999)),
      log + QStringLiteral(": offset 1333332 (0x145854): unopened: stop byte FF outside a frame"));

  // Painting asks only for the rows in view, at the top and at the end.
  QVERIFY(QTest::qWaitForWindowExposed(window));
  CountingProxy counting;
  counting.setSourceModel(window->Model);
  window->Table->setModel(&counting);
  // grab() paints the table into a pixmap, which asks the model for the data of the visible rows.
  window->Table->grab();
  QVERIFY2(!counting.rows.empty() && counting.rows.size() < 100,
           qPrintable(QString::number(counting.rows.size())));
  counting.rows.clear();
  window->Table->scrollToBottom();
  window->Table->grab();
  // After scrolling to the bottom, every row asked for must lie in the last thousand.
  QVERIFY2(!counting.rows.empty() && counting.rows.size() < 100 && *counting.rows.begin() > 999000,
           qPrintable(QString::number(counting.rows.size())));
  window->Table->setModel(window->Model);

  timer.restart();
  window->Model->sort(ProblemTableModel::kPlace, Qt::DescendingOrder);
  // Unticking too_short leaves 1000000 − 333333 = 666667 rows. Descending by place puts the
  // unopened problem at 1333332 first, since it has the largest stored offset.
  window->Kinds->item(int(ProblemKind::TooShort))->setCheckState(Qt::Unchecked);
  qInfo("Sorting and filtering a million rows took %lld ms", timer.elapsed());
  QCOMPARE(window->Model->rowCount(), 1000000 - 333333);
  QCOMPARE(window->Model->index(0, ProblemTableModel::kPlace).data().toString(),
           QStringLiteral("1333332 (0x145854)"));

  // Saved whole, one line per row, while the window stays painted. Closing the window
  // meanwhile closes it when the file is written.
  window->Model->sort(ProblemTableModel::kNumber, Qt::AscendingOrder);
  const QString saved = dir->filePath("million.txt");
  dialogs->setNextFileName(saved, QString::fromLatin1(ProblemsWindow::kTextFilter));
  const QPointer<ProblemsWindow> open(window);
  bool closedAtOnce = true;
  // The timer fires while the save is still running and asks the window to close. closedAtOnce
  // records whether it was already hidden right after close().
  QTimer::singleShot(0, window, [window, &closedAtOnce] {
    window->close();
    closedAtOnce = !window->isVisible();
  });
  timer.restart();
  window->SaveButton->click();
  qInfo("Saving %d rows took %lld ms", window->Model->rowCount(), timer.elapsed());
  QVERIFY(!closedAtOnce);
  const QByteArray text = ReadFile(saved);
  // The filter is still on, so the file holds one CR LF line for each of the 666667 shown rows.
  QCOMPARE(text.count("\r\n"), qsizetype(window->Model->rowCount()));
  QVERIFY(text.endsWith(window->Model->Line(window->Model->rowCount() - 1) + "\r\n"));
  // Running the posted deferred deletes lets the close requested during the save finish. Once the
  // window is deleted, the QPointer reads null.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QVERIFY(!open);
}

QTEST_MAIN(ProblemsWindowTest)
#include "problems_window_test.moc"
