// Analysis > Links...: the window's table against the engine's rows over a log with
// planted sequence events, sorting, the choice per address or per link, saving as text
// or JSON, the bar of each row, and a row's sequence problems on a double-click.
#include <QAction>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <nlohmann/json.hpp>

#include "engine/link_text.h"
#include "gui/links_model.h"
#include "gui/links_window.h"
#include "gui/main_window.h"
#include "gui/report_pane.h"
#include "run/link_health_reading.h"
#include "scripted_dialogs.h"
#include "test_support.h"
#include "uecp_fixture.h"

using namespace corvanel;
using namespace corvanel::gui;
using corvanel::gui::testing::ScriptedDialogs;

namespace {

// Frames of three words with a repeat, gaps, a back frame, a restart, frames without a
// counter and a CRC failure planted among them.
QByteArray PlantedLog() {
  // Each pair is an address word and its sequence counter. 0041 gives 12 frames. Its 0 counts as
  // uncounted, 3 after 3 is the repeat, and 3 to 5 is the gap of one missing. The drops 7 to 2 and
  // 8 to 1 make the back frame and the restart. 00C2 jumps from 11 to 20, missing 12 to 19, which
  // is 8. 0FFF only has 0, hence 2 uncounted.
  const std::pair<std::uint16_t, std::uint8_t> frames[] = {
      {0x0041, 1},  {0x00C2, 10}, {0x0041, 2}, {0x0041, 3}, {0x0FFF, 0},  {0x0041, 3},
      {0x00C2, 11}, {0x0041, 5},  {0x0041, 6}, {0x0041, 0}, {0x00C2, 20}, {0x0041, 7},
      {0x0041, 2},  {0x0041, 8},  {0x0FFF, 0}, {0x0041, 1}, {0x0041, 2},  {0x00C2, 21},
  };
  // The log starts with bytes that are no frame, before the first frame.
  QByteArray log("noise");
  for (auto [word, sqc] : frames) {
    std::vector<std::uint8_t> frame =
        corvanel::testing::EncodeFrame(word, {0x01, 0x12, 0x34}, -1, sqc);
    log.append(reinterpret_cast<const char*>(frame.data()), static_cast<qsizetype>(frame.size()));
    // A copy of the frame with counter 20 gets one bit flipped near its end and is appended after
    // the good one. That gives 00C2 its single CRC failure.
    if (word == 0x00C2 && sqc == 20) {  // a damaged frame of 00C2 follows
      frame[frame.size() - 2] ^= 0x01;
      log.append(reinterpret_cast<const char*>(frame.data()), static_cast<qsizetype>(frame.size()));
    }
  }
  return log;
}

// ordered_json keeps each row's key order. Two row lists compare equal as strings only when they
// hold the same rows, fields and order.
std::string Dump(const std::vector<LinkRow>& rows) {
  nlohmann::ordered_json all = nlohmann::ordered_json::array();
  for (const LinkRow& row : rows) all.push_back(LinkJson(row));
  return all.dump();
}

// Runs the engine directly on the file for comparison with the window. Any failure or reported
// error ends the whole test program through qFatal rather than failing one check.
LinkHealthReading Engine(const QString& log, bool by_link, SequenceProblemLimits limits = {}) {
  corvanel::testing::RecordingHost host;
  auto reading =
      ReadLinkHealth(log.toStdString(), LogTypeSelection::Autodetect, by_link, host, limits);
  if (!reading || !host.errors.empty()) qFatal("the engine could not read the log");
  return *reading;
}

}  // namespace

class LinksWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void tableHoldsTheEngineRows();
  void linksWithoutUsableLog_data();
  void linksWithoutUsableLog();
  void sortsByAnyColumn_data();
  void sortsByAnyColumn();
  void perLinkReadsTheLogAgain();
  void choiceStaysWhenTheLogIsGone();
  void savesTextOrJson_data();
  void savesTextOrJson();
  void saveFailureIsShown();
  void barIsAsLongAsTheShare_data();
  void barIsAsLongAsTheShare();
  void doubleClickListsTheRowsProblems();
  void keepsTheFirstProblemsAndCountsTheRest();

 private:
  LinksWindow* OpenLinks(const QString& log);

  // Created anew in init and destroyed in cleanup, so every test gets a fresh folder, dialogs and
  // main window.
  std::unique_ptr<QTemporaryDir> dir;
  std::unique_ptr<ScriptedDialogs> dialogs;
  std::unique_ptr<TForm1> form;
  QString log;
};

void LinksWindowTest::init() {
  dir = std::make_unique<QTemporaryDir>();
  QVERIFY(dir->isValid());
  dialogs = std::make_unique<ScriptedDialogs>();
  form = std::make_unique<TForm1>(*dialogs);
  log = dir->filePath(QStringLiteral("planted.bin"));
  // init writes the planted log into the new folder before any test opens it.
  QVERIFY(corvanel::gui::testing::WriteFile(log, PlantedLog()));
}

// The form is built over `*dialogs`, so it goes first. The folder goes last, and its removal
// deletes the log.
void LinksWindowTest::cleanup() {
  form.reset();
  dialogs.reset();
  dir.reset();
}

// Returns null when the Links action made no window, as for a missing or unopened log.
LinksWindow* LinksWindowTest::OpenLinks(const QString& path) {
  form->OpenFile(path);
  form->Links1->trigger();
  return form->findChild<LinksWindow*>();
}

void LinksWindowTest::tableHoldsTheEngineRows() {
  // Beside Problems, in the Analysis menu.
  const QList<QAction*> analysis = form->Analysis1->actions();
  // The Links action sits directly after Problems in the Analysis menu.
  QCOMPARE(analysis.indexOf(form->Links1), analysis.indexOf(form->Problems1) + 1);

  LinksWindow* window = OpenLinks(log);
  QVERIFY(window);
  QVERIFY(dialogs->messages.isEmpty());
  QCOMPARE(window->windowTitle(), QStringLiteral("Links - ") + log);
  // The gauge reaching 100 shows the read ran to its end.
  QCOMPARE(form->Gauge1->value(), 100);
  QVERIFY(window->Note->text().contains(QStringLiteral("may itself be damaged")));
  // The results pane is left alone.
  QCOMPARE(form->Memo1->LineCount(), 0);

  const LinkHealthReading engine = Engine(log, false);
  // The window's rows must equal, field by field and in order, what the engine reads from the same
  // file.
  QCOMPARE(Dump(window->Model->Rows()), Dump(engine.rows));
  // What was planted.
  QCOMPARE(engine.rows.size(), std::size_t{3});
  const LinkRow& a = engine.rows[0];
  QCOMPARE(a.frames, 12);
  QCOMPARE(a.uncounted, 1);
  QCOMPARE(a.repeats, 1);
  QCOMPARE(a.gaps, 1);
  QCOMPARE(a.missing, 1);
  QCOMPARE(a.back, 1);
  QCOMPARE(a.restarts, 1);
  const LinkRow& c2 = engine.rows[1];
  QCOMPARE(c2.missing, 8);
  QCOMPARE(c2.crc_failures, 1);
  QCOMPARE(engine.rows[2].uncounted, 2);

  // The cells as shown, in word order.
  const QAbstractItemModel* shown = window->Table->model();
  QCOMPARE(shown->rowCount(), 3);
  // Reads a cell's display text through the view's model, so sorting and formatting are seen as
  // the user sees them.
  const auto cell = [shown](int row, int column) {
    return shown->index(row, column).data().toString();
  };
  QCOMPARE(cell(0, LinkTableModel::Word), QStringLiteral("0041"));
  QCOMPARE(cell(1, LinkTableModel::Word), QStringLiteral("00C2"));
  QCOMPARE(cell(1, LinkTableModel::Site), QStringLiteral("3"));
  QCOMPARE(cell(1, LinkTableModel::Encoder), QStringLiteral("2"));
  QCOMPARE(cell(1, LinkTableModel::Missing), QStringLiteral("8"));
  QCOMPARE(cell(1, LinkTableModel::CrcFailures), QStringLiteral("1"));
  QCOMPARE(cell(2, LinkTableModel::Uncounted), QStringLiteral("2"));
  // The Trouble column sorts by the exact share, not by its shown text.
  QCOMPARE(shown->index(1, LinkTableModel::Trouble).data(LinkTableModel::kSortRole).toDouble(),
           c2.TroubleShare());
}

void LinksWindowTest::linksWithoutUsableLog_data() {
  QTest::addColumn<QString>("opened");
  QTest::addColumn<QString>("message");
  QTest::newRow("nothing opened") << ""
                                  << "No log file opened.";
  QTest::newRow("missing file") << "missing.bin"
                                << "Log file not exists.";
}

void LinksWindowTest::linksWithoutUsableLog() {
  QFETCH(QString, opened);
  QFETCH(QString, message);
  // An empty name is passed on as it is; any other name is a path in the folder that was never
  // written.
  QVERIFY(!OpenLinks(opened.isEmpty() ? opened : dir->filePath(opened)));
  QCOMPARE(dialogs->messageTexts(), QStringList{message});
}

void LinksWindowTest::sortsByAnyColumn_data() {
  QTest::addColumn<int>("column");
  QTest::addColumn<int>("order");
  QTest::newRow("frames, most first") << int{LinkTableModel::Frames} << int{Qt::DescendingOrder};
  QTest::newRow("missing, least first") << int{LinkTableModel::Missing} << int{Qt::AscendingOrder};
  QTest::newRow("trouble, most first") << int{LinkTableModel::Trouble} << int{Qt::DescendingOrder};
  QTest::newRow("word, last first") << int{LinkTableModel::Word} << int{Qt::DescendingOrder};
}

void LinksWindowTest::sortsByAnyColumn() {
  QFETCH(int, column);
  QFETCH(int, order);
  LinksWindow* window = OpenLinks(log);
  QVERIFY(window);
  window->Table->sortByColumn(column, Qt::SortOrder(order));
  // The rows of the engine sorted by the same figure, compared by their words.
  std::vector<LinkRow> rows = Engine(log, false).rows;
  // Builds the same key the column sorts by. The default covers the Word column.
  const auto key = [column](const LinkRow& row) {
    switch (column) {
      case LinkTableModel::Frames:
        return double(row.frames);
      case LinkTableModel::Missing:
        return double(row.missing);
      case LinkTableModel::Trouble:
        return row.TroubleShare();
      default:
        return double(*row.word);
    }
  };
  // The engine's rows sorted by that key give the order the view must show.
  std::stable_sort(rows.begin(), rows.end(), [&](const LinkRow& a, const LinkRow& b) {
    return order == Qt::AscendingOrder ? key(a) < key(b) : key(a) > key(b);
  });
  QStringList want, got;
  // Both sides use base 16 without padding, so 0x00C2 becomes "c2" in each list.
  for (const LinkRow& row : rows) want << QString::number(*row.word, 16);
  const QAbstractItemModel* shown = window->Table->model();
  for (int r = 0; r < shown->rowCount(); ++r)
    got << QString::number(
        shown->index(r, LinkTableModel::Word).data(LinkTableModel::kSortRole).toInt(), 16);
  QCOMPARE(got, want);
}

void LinksWindowTest::perLinkReadsTheLogAgain() {
  LinksWindow* window = OpenLinks(log);
  QVERIFY(window);
  // Zeroing the gauge first means the 100 below proves the log was read again when the choice
  // changed.
  form->SetGauge(0);
  window->By->setCurrentIndex(1);
  QCOMPARE(form->Gauge1->value(), 100);
  QVERIFY(window->Reading().by_link);
  // Per link, the three addresses fold into one row, shown with the word "link".
  QCOMPARE(window->Model->Rows().size(), std::size_t{1});
  QCOMPARE(Dump(window->Model->Rows()), Dump(Engine(log, true).rows));
  QCOMPARE(window->Table->model()->index(0, LinkTableModel::Word).data().toString(),
           QStringLiteral("link"));
  window->By->setCurrentIndex(0);
  QCOMPARE(Dump(window->Model->Rows()), Dump(Engine(log, false).rows));
  QVERIFY(dialogs->messages.isEmpty());
}

// With the log deleted, switching to per link reports the missing file. The choice falls back to
// per address and the rows stay as they were.
void LinksWindowTest::choiceStaysWhenTheLogIsGone() {
  LinksWindow* window = OpenLinks(log);
  QVERIFY(window);
  const std::string before = Dump(window->Model->Rows());
  QVERIFY(QFile::remove(log));
  window->By->setCurrentIndex(1);
  QCOMPARE(dialogs->messageTexts(), QStringList{QStringLiteral("Log file not exists.")});
  QCOMPARE(window->By->currentIndex(), 0);
  QVERIFY(!window->Reading().by_link);
  QCOMPARE(Dump(window->Model->Rows()), before);
}

void LinksWindowTest::savesTextOrJson_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<bool>("by_link");
  QTest::addColumn<bool>("json");
  QTest::newRow("text per address") << "links.txt" << false << false;
  QTest::newRow("text per link") << "links.txt" << true << false;
  QTest::newRow("JSON per address") << "links.json" << false << true;
  // Capital ".JSON" still saves JSON, so the extension is compared regardless of case.
  QTest::newRow("JSON per link, capitals") << "LINKS.JSON" << true << true;
}

void LinksWindowTest::savesTextOrJson() {
  QFETCH(QString, name);
  QFETCH(bool, by_link);
  QFETCH(bool, json);
  LinksWindow* window = OpenLinks(log);
  QVERIFY(window);
  if (by_link) window->By->setCurrentIndex(1);
  const QString path = dir->filePath(name);
  // Scripts the save dialog's answer, so the click below needs no user.
  dialogs->setNextFileName(path);
  window->Save->click();
  QCOMPARE(dialogs->shownDialogs, QStringList{QStringLiteral("LinksSaveDialog")});
  QVERIFY(dialogs->messages.isEmpty());

  const LinkHealthReading engine = Engine(log, by_link);
  const QByteArray saved = corvanel::gui::testing::ReadFile(path);
  if (json) {
    nlohmann::ordered_json want = nlohmann::ordered_json::array();
    for (const LinkRow& row : engine.rows) want.push_back(LinkJson(row));
    // Parsing and dumping again ignores layout whitespace in the file, while ordered_json still
    // compares key order.
    QCOMPARE(nlohmann::ordered_json::parse(saved.toStdString()).dump(), want.dump());
  } else {
    QByteArray want;
    // The text file must equal the engine's table lines byte for byte, each followed by '\n'.
    for (const std::string& line : LinkTable(engine.rows, engine.totals))
      want += QByteArray::fromStdString(line) + '\n';
    QCOMPARE(saved, want);
  }
}

void LinksWindowTest::saveFailureIsShown() {
  LinksWindow* window = OpenLinks(log);
  QVERIFY(window);
  // The folder does not exist, so writing fails; the message must name the path, and no file may
  // appear.
  const QString path = dir->filePath(QStringLiteral("no-such-folder/links.txt"));
  dialogs->setNextFileName(path);
  window->Save->click();
  QCOMPARE(dialogs->messages.size(), 1);
  QVERIFY(dialogs->messages[0].text.contains(path));
  QVERIFY(!QFile::exists(path));
}

void LinksWindowTest::barIsAsLongAsTheShare_data() {
  QTest::addColumn<int>("frames");
  QTest::addColumn<int>("missing");
  // The image is 204 pixels wide, of which 200 hold the bar. By the rows, 5 frames and 5 missing
  // fill 100 pixels, and 0 frames with 7 missing fill all 200. One missing in 100000 would round
  // to nothing, yet 2 pixels are expected.
  QTest::addColumn<int>("bar");  // pixels of the 200 inside the margins
  QTest::newRow("none") << 10 << 0 << 0;
  QTest::newRow("half") << 5 << 5 << 100;
  QTest::newRow("all") << 0 << 7 << 200;
  QTest::newRow("a little shows") << 100000 << 1 << 2;
}

void LinksWindowTest::barIsAsLongAsTheShare() {
  QFETCH(int, frames);
  QFETCH(int, missing);
  QFETCH(int, bar);
  LinkTableModel model;
  LinkRow row;
  row.word = 0x41;
  row.frames = frames;
  row.missing = missing;
  model.SetRows({row});
  QImage image(204, 24, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  QStyleOptionViewItem option;
  option.rect = image.rect();
  // White text on the white image keeps the share's figures from adding red pixels.
  option.palette.setColor(QPalette::Text, Qt::white);  // the share's text out of the way
  option.font.setPixelSize(6);
  TroubleBarDelegate().paint(&painter, option, model.index(0, LinkTableModel::Trouble));
  painter.end();
  int red = 0;
  // Counts pixels of exactly the bar's red along row 4 of the image.
  for (int x = 0; x < image.width(); ++x) red += image.pixelColor(x, 4) == QColor(192, 32, 32);
  QCOMPARE(red, bar);
}

void LinksWindowTest::doubleClickListsTheRowsProblems() {
  LinksWindow* window = OpenLinks(log);
  QVERIFY(window);
  window->show();
  QVERIFY(QTest::qWaitForWindowExposed(window));
  // 00C2, wherever the sort puts it.
  window->Table->sortByColumn(LinkTableModel::Frames, Qt::DescendingOrder);
  const QAbstractItemModel* shown = window->Table->model();
  const QModelIndex c2 =
      shown->match(shown->index(0, LinkTableModel::Word), Qt::DisplayRole, QStringLiteral("00C2"))
          .value(0);
  QVERIFY(c2.isValid());
  const QRect place = window->Table->visualRect(c2.siblingAtColumn(LinkTableModel::Frames));
  // As the desktop sends it: a click, then the second press as a double-click.
  QTest::mouseClick(window->Table->viewport(), Qt::LeftButton, {}, place.center());
  QTest::mouseDClick(window->Table->viewport(), Qt::LeftButton, {}, place.center());

  auto* list = window->findChild<SequenceProblemsWindow*>();
  QVERIFY(list);
  QCOMPARE(list->windowTitle(), QStringLiteral("Sequence problems of 00C2 - ") + log);
  const LinkHealthReading engine = Engine(log, false);
  QStringList want;
  // The expected lines are the engine's kept problems for 00C2, formatted the way the list formats
  // them.
  for (const SequenceProblem& p : engine.problems.at(0x00C2).kept)
    want << QString::fromStdString(SequenceProblemLine(log.toStdString(), p));
  QStringList got;
  for (int r = 0; r < list->List->model()->rowCount(); ++r)
    got << list->List->model()->index(r, 0).data().toString();
  QCOMPARE(got, want);
  // 00C2's one problem is its gap from 11 to 20.
  QCOMPARE(got.size(), 1);
  QVERIFY(got[0].contains(QStringLiteral("sequence_gap")));
  QCOMPARE(list->Count->text(), QStringLiteral("1 sequence problems."));

  // A word without sequence problems says so.
  const QModelIndex fff =
      shown->match(shown->index(0, LinkTableModel::Word), Qt::DisplayRole, QStringLiteral("0FFF"))
          .value(0);
  // Calling ShowSequenceProblems with 0FFF's index opens a second list, alongside the first.
  window->ShowSequenceProblems(fff);
  const auto lists = window->findChildren<SequenceProblemsWindow*>();
  QCOMPARE(lists.size(), 2);
  QCOMPARE(lists.last()->Count->text(), QStringLiteral("No sequence problems."));
  QCOMPARE(lists.last()->List->model()->rowCount(), 0);
}

// The limits are read here as the pair of a row's limit and the limit of all. With {10, 2}, 0041's
// repeat and gap come before 00C2's gap in the log, so they take both places and 00C2 keeps none.
// With {1, 2}, 0041 keeps one, leaving the second place for 00C2.
void LinksWindowTest::keepsTheFirstProblemsAndCountsTheRest() {
  // 0041 has four sequence problems (a repeat, a gap, then after 00C2's gap a back frame and
  // a restart), 00C2 one.
  const LinkHealthReading all = Engine(log, false);
  const struct {
    SequenceProblemLimits limits;
    std::size_t kept_41;
    std::int64_t more_41;
    std::size_t kept_c2;
    std::int64_t more_c2;
  } cases[] = {
      {{2, 100}, 2, 2, 1, 0},  // by the row's limit
      {{10, 2}, 2, 2, 0, 1},   // by the limit of all
      {{1, 2}, 1, 3, 1, 0},    // both
  };
  for (const auto& c : cases) {
    const LinkHealthReading few = Engine(log, false, c.limits);
    // Limits cap only the kept problems; the counts in the rows stay the same.
    QCOMPARE(Dump(few.rows), Dump(all.rows));
    const KeptSequenceProblems& a = few.problems.at(0x0041);
    const KeptSequenceProblems& b = few.problems.at(0x00C2);
    QCOMPARE(a.kept.size(), c.kept_41);
    QCOMPARE(a.more, c.more_41);
    QCOMPARE(b.kept.size(), c.kept_c2);
    QCOMPARE(b.more, c.more_c2);
    // The first ones, as they came.
    for (std::size_t i = 0; i < a.kept.size(); ++i)
      QCOMPARE(a.kept[i].place.offset, all.problems.at(0x0041).kept[i].place.offset);
  }
  // With 2 kept and 2 more, the text gives the total as 4.
  QCOMPARE(SequenceProblemCountText(2, 2),
           QStringLiteral("The first 2 of 4 sequence problems; 2 more are not shown."));
}

QTEST_MAIN(LinksWindowTest)
#include "links_window_test.moc"
