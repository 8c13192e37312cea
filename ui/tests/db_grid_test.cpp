/*
 * Tests TDBGrid, a read-only row view bound through a TDataSource to a TDunorTable. Before each
 * test, init installs Russian format settings, fills a five-row menu table, wraps it in a data
 * source and shows a grid with three named columns. Cleanup destroys them in reverse order, so the
 * grid goes before the source and table it watches. The tests move the dataset and check the
 * grid's current row, and click or press keys in the grid and check the dataset's record. They
 * also hook the grid's handlers and record what those receive. Tables built by OpenNumbers, of 300
 * and a million rows, check scrolling and that the model reads only what it paints.
 */
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QImage>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

#include "DunorTbl.h"
#include "db_grid.h"
#include "dialog_service.h"
#include "recording_dialogs.h"
#include "rtl/cp1251.h"
#include "rtl/format_settings.h"

namespace {

// One row of the menu fixture. A row whose inmenu is 0 is the row the colour test expects in
// silver.
struct MenuRow {
  const char* name;
  double price;
  int inmenu;
};

// The rows every test starts from. Rows 2 and 4 (Суп, Морс) have inmenu 0. Three rows have a price
// above 2 (Кофе, Суп, Плов), which is what the filter test counts.
const std::vector<MenuRow> kMenu = {
    {"Чай", 1.5, 1}, {"Кофе", 2.25, 1}, {"Суп", 3.0, 0}, {"Плов", 4.75, 1}, {"Морс", 0.5, 0},
};

// A menu table in memory: id Integer, name String(40), price Float, inmenu Integer.
void OpenMenu(TDunorTable& t, const std::vector<MenuRow>& rows = kMenu) {
  // This field order fixes both the value order of AppendRecord below and the column order of a
  // grid that has no named columns.
  t.FieldDefs.Add("id", ftInteger);
  t.FieldDefs.Add("name", ftString, 40);
  t.FieldDefs.Add("price", ftFloat);
  t.FieldDefs.Add("inmenu", ftInteger);
  t.Open();
  int id = 0;
  // Ids run from 1 in row order, so record n has id n. Names go through Utf8ToAnsi before they are
  // stored.
  for (const MenuRow& r : rows)
    t.AppendRecord({TFieldValue::OfInt(++id), TFieldValue::OfText(rtl::Utf8ToAnsi(r.name)),
                    TFieldValue::OfFloat(r.price), TFieldValue::OfInt(r.inmenu)});
  // Leaves the dataset on record 1, which the tests take as the grid's starting row 0.
  t.First();
}

// `count` rows straight into the in-memory table: the dataset layer would
// take seconds for a million appends in a debug build.
void OpenNumbers(TDunorTable& t, int count) {
  t.FieldDefs.Add("id", ftInteger);
  t.FieldDefs.Add("name", ftString, 20);
  t.Open();
  // Rows are written straight through the cursor, reusing one record buffer for every row.
  TDunorCursor* c = t.Cursor();
  dunor::RecordBuffer buf = c->AllocRecordBuffer();
  const TDunorField& id = *c->Fields(0);
  const TDunorField& name = *c->Fields(1);
  std::string error;
  for (int32_t i = 1; i <= count; ++i) {
    // The raw bytes of the int32_t counter go in at the id field's offset within the buffer.
    std::memcpy(buf.Data() + id.Offset, &i, sizeof i);
    c->SetString(buf.Data(), name, "row " + std::to_string(i));
    // In a void helper, a failed QVERIFY2 returns from the helper only. Filling stops, the failure
    // is recorded, and the calling test carries on.
    QVERIFY2(c->PostRecord(buf.Data(), nullptr, error), error.c_str());
  }
  t.Rebuild(false);
}

// visualRect is in viewport coordinates, so every click built from this point is sent to
// grid->viewport(), not to the grid itself.
QPoint CellCentre(const TDBGrid& g, int row, int column) {
  return g.visualRect(g.model()->index(row, column)).center();
}

// A row counts as visible only when the centre of its first cell lies inside the viewport, so a
// row cut in half may not pass.
bool RowVisible(const TDBGrid& g, int row) {
  return g.viewport()->rect().contains(g.visualRect(g.model()->index(row, 0)).center());
}

QString Text(const TDBGrid& g, int row, int column, int role = Qt::DisplayRole) {
  return g.model()->index(row, column).data(role).toString();
}

}  // namespace

class DBGridTest : public QObject {
  Q_OBJECT

 private slots:
  // The format settings come first so that the grid formats numbers with the Russian comma, for
  // example "2,25". The column named "Name" is expected to resolve to the field "name", and the
  // inmenu column, with no title and width 0, gets the defaults.
  void init() {
    ru_ = std::make_unique<rtl::ScopedFormatSettings>(rtl::RussianFormatSettings());
    table_ = std::make_unique<TDunorTable>("tMenu");
    OpenMenu(*table_);
    source_ = std::make_unique<TDataSource>(table_.get());
    grid_ = std::make_unique<TDBGrid>();
    grid_->SetColumns({{"Name", "Наименование", 256}, {"Price", "Цена", 43}, {"inmenu", "", 0}});
    grid_->SetDataSource(source_.get());
    grid_->resize(420, 300);
    grid_->show();
    // Waits until the grid is on screen, so that visualRect and the simulated clicks use real
    // geometry.
    QVERIFY(QTest::qWaitForWindowExposed(grid_.get()));
  }
  // Destroys the objects in reverse order of creation. The grid goes first, so it never outlives
  // the source and table it is bound to.
  void cleanup() {
    grid_.reset();
    source_.reset();
    table_.reset();
    ru_.reset();
  }

  // One row is already selected before any click: the row of the dataset's current record.
  void ReadOnlyWholeRowSingleSelection() {
    QCOMPARE(grid_->editTriggers(), QAbstractItemView::NoEditTriggers);
    QCOMPARE(grid_->selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(grid_->selectionMode(), QAbstractItemView::SingleSelection);
    QVERIFY(!(grid_->model()->flags(grid_->model()->index(0, 0)) & Qt::ItemIsEditable));
    QCOMPARE(grid_->verticalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
    QCOMPARE(grid_->selectionModel()->selectedRows().size(), 1);
  }

  void ColumnsHaveTitlesWidthsAndCentredHeaders() {
    struct Case {
      int column;
      const char* field;
      QString title;
      int width;  // 0: the default, at least as wide as the title
    };
    const Case cases[] = {
        {0, "name", "Наименование", 256},
        {1, "price", "Цена", 43},
        {2, "inmenu", "inmenu", 0},  // no title: the field's own name
    };
    QCOMPARE(grid_->model()->columnCount(), 3);
    for (const Case& c : cases) {
      const std::string trace = "column " + std::to_string(c.column);
      QVERIFY2(grid_->ColumnField(c.column), trace.c_str());
      QCOMPARE(grid_->ColumnField(c.column)->FieldName(), std::string(c.field));
      QCOMPARE(grid_->model()->headerData(c.column, Qt::Horizontal).toString(), c.title);
      QCOMPARE(grid_->model()->headerData(c.column, Qt::Horizontal, Qt::AccessibleTextRole).toString(), c.title);
      QCOMPARE(grid_->model()->headerData(c.column, Qt::Horizontal, Qt::TextAlignmentRole).toInt(),
               static_cast<int>(Qt::AlignCenter));
      if (c.width > 0) {
        QCOMPARE(grid_->columnWidth(c.column), c.width);
      } else {
        QVERIFY2(grid_->columnWidth(c.column) >= grid_->fontMetrics().horizontalAdvance(c.title), trace.c_str());
        QVERIFY2(grid_->columnWidth(c.column) < 200, trace.c_str());
      }
    }
  }

  // With no SetColumns call, all four fields are shown. Hiding id and signalling deLayoutChange
  // rebuilds the columns, leaving three, so data column 0 becomes name.
  void WithoutColumnsShowsEveryVisibleField() {
    TDBGrid g;
    g.SetDataSource(source_.get());
    QCOMPARE(g.model()->columnCount(), 4);
    table_->FieldByName("id")->Visible = false;
    table_->DataEvent(deLayoutChange);
    QStringList titles;
    for (int c = 0; c < g.model()->columnCount(); ++c) titles << g.model()->headerData(c, Qt::Horizontal).toString();
    QCOMPARE(titles, (QStringList{"name", "price", "inmenu"}));
    QCOMPARE(Text(g, 1, 0), QStringLiteral("Кофе"));
  }

  // Under Russian settings, 2.25 shows as "2,25" and 3.0 as "3", with no decimals. Number fields
  // are right-aligned and strings left-aligned.
  void CellsShowDisplayTextsAlignedByField() {
    struct Case {
      int row, column;
      QString text;
      Qt::Alignment horizontal;
    };
    const Case cases[] = {
        {0, 0, "Чай", Qt::AlignLeft},  {1, 1, "2,25", Qt::AlignRight}, {2, 1, "3", Qt::AlignRight},
        {4, 0, "Морс", Qt::AlignLeft}, {4, 2, "0", Qt::AlignRight},
    };
    for (const Case& c : cases) {
      const std::string trace = "row " + std::to_string(c.row) + " column " + std::to_string(c.column);
      QVERIFY2(Text(*grid_, c.row, c.column) == c.text, trace.c_str());
      QVERIFY2(Text(*grid_, c.row, c.column, Qt::AccessibleTextRole) == c.text, trace.c_str());
      const auto align = Qt::Alignment(grid_->model()->index(c.row, c.column).data(Qt::TextAlignmentRole).toInt());
      QVERIFY2((align & Qt::AlignHorizontal_Mask) == c.horizontal, trace.c_str());
    }
  }

  // RecNo counts from 1 and grid rows from 0, so SetRecNo(2) shows as row 1. The selection follows
  // the current row and stays a single row.
  void GridFollowsTheDataset() {
    QCOMPARE(grid_->currentIndex().row(), 0);
    table_->Next();
    table_->Next();
    QCOMPARE(grid_->currentIndex().row(), 2);
    QCOMPARE(grid_->selectionModel()->selectedRows().value(0).row(), 2);
    QVERIFY(table_->Locate("name", "Морс", 0));
    QCOMPARE(grid_->currentIndex().row(), 4);
    table_->Prior();
    QCOMPARE(grid_->currentIndex().row(), 3);
    table_->First();
    QCOMPARE(grid_->currentIndex().row(), 0);
    table_->SetRecNo(2);
    QCOMPARE(grid_->currentIndex().row(), 1);
    QCOMPARE(grid_->selectionModel()->selectedRows().size(), 1);
  }

  // Three hundred rows do not fit into 200 pixels. Last must scroll until row 299 is visible,
  // leaving the scroll bar above 0, and First must scroll back to the top.
  void DatasetMoveScrollsTheRowIntoView() {
    TDunorTable t("tBig");
    OpenNumbers(t, 300);
    TDataSource s(&t);
    TDBGrid g;
    g.SetDataSource(&s);
    g.resize(300, 200);
    g.show();
    QVERIFY(QTest::qWaitForWindowExposed(&g));
    t.Last();
    QCOMPARE(g.currentIndex().row(), 299);
    QVERIFY(RowVisible(g, 299));
    QVERIFY(g.verticalScrollBar()->value() > 0);
    t.First();
    QVERIFY(RowVisible(g, 0));
  }

  // A click on row 3 makes record 4 current. Ctrl+End and Ctrl+Home move the dataset to its last
  // and first records, 5 and 1.
  void DatasetFollowsClicksAndKeys() {
    QTest::mouseClick(grid_->viewport(), Qt::LeftButton, {}, CellCentre(*grid_, 3, 0));
    QCOMPARE(table_->RecNo(), 4);
    QCOMPARE(QString::fromStdString(table_->FieldByName("name")->AsString()), QStringLiteral("Плов"));
    grid_->setFocus();
    QTest::keyClick(grid_.get(), Qt::Key_Up);
    QCOMPARE(table_->RecNo(), 3);
    QTest::keyClick(grid_.get(), Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(table_->RecNo(), 5);
    QTest::keyClick(grid_.get(), Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(table_->RecNo(), 1);
    QCOMPARE(grid_->currentIndex().row(), 0);
  }

  // The handler sees RecNo 3 for the click on row 2, so the dataset has already moved when
  // OnCellClick runs. "-" would mark a null field. SelectedField follows the column of the last
  // click.
  void CellClickTellsTheFieldAfterMoving() {
    std::vector<std::pair<std::string, int>> clicks;
    grid_->OnCellClick = [&](TField* f) { clicks.emplace_back(f ? f->FieldName() : "-", table_->RecNo()); };
    QTest::mouseClick(grid_->viewport(), Qt::LeftButton, {}, CellCentre(*grid_, 2, 1));
    QTest::mouseClick(grid_->viewport(), Qt::LeftButton, {}, CellCentre(*grid_, 4, 0));
    QCOMPARE(clicks.size(), size_t{2});
    QCOMPARE(clicks[0], (std::pair<std::string, int>{"price", 3}));
    QCOMPARE(clicks[1], (std::pair<std::string, int>{"name", 5}));
    QCOMPARE(grid_->SelectedField()->FieldName(), std::string("name"));
  }

  void DoubleClickFiresOnceOnItsRow() {
    int doubles = 0, recNo = 0;
    grid_->OnDblClick = [&] {
      ++doubles;
      recNo = table_->RecNo();
    };
    // As a user makes it: a click, then the second press as a double click.
    QTest::mouseClick(grid_->viewport(), Qt::LeftButton, {}, CellCentre(*grid_, 1, 0));
    // The second press arrives as a double click on the same row, and OnDblClick fires once, with
    // record 2 current.
    QTest::mouseDClick(grid_->viewport(), Qt::LeftButton, {}, CellCentre(*grid_, 1, 0));
    QCOMPARE(doubles, 1);
    QCOMPARE(recNo, 2);
    // A double click whose first press the view missed still counts, on its row.
    QTest::mouseDClick(grid_->viewport(), Qt::LeftButton, {}, CellCentre(*grid_, 3, 0));
    QCOMPARE(doubles, 2);
    QCOMPARE(recNo, 4);
    // A right-button double click fires nothing.
    QTest::mouseDClick(grid_->viewport(), Qt::RightButton, {}, CellCentre(*grid_, 2, 0));
    QCOMPARE(doubles, 2);
    // Below the rows of a list that has some: nothing to open.
    QTest::mouseDClick(grid_->viewport(), Qt::LeftButton, {}, QPoint(5, grid_->viewport()->height() - 3));
    QCOMPARE(doubles, 2);
    // An empty list: anywhere, so that its editor can make the first record.
    table_->EmptyTable();
    QCOMPARE(grid_->Model()->rowCount(), 0);
    QTest::mouseDClick(grid_->viewport(), Qt::LeftButton, {}, QPoint(20, 10));
    QCOMPARE(doubles, 3);
  }

  // OnKeyPress gets both the key code and the text. Return arrives as "\r", and an event with key
  // 0 and text only still reaches the handler. Only Down moves the dataset, from record 1 to
  // record 2.
  void KeyPressTellsKeyAndText() {
    std::vector<std::pair<int, QString>> keys;
    grid_->OnKeyPress = [&](int key, const QString& text) { keys.emplace_back(key, text); };
    grid_->setFocus();
    QTest::keyClick(grid_.get(), Qt::Key_Return);
    QKeyEvent cyrillic(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("ы"));
    QApplication::sendEvent(grid_.get(), &cyrillic);
    QTest::keyClick(grid_.get(), Qt::Key_Down);
    QCOMPARE(keys.size(), size_t{3});
    QCOMPARE(keys[0], (std::pair<int, QString>{Qt::Key_Return, "\r"}));
    QCOMPARE(keys[1].second, QStringLiteral("ы"));
    QCOMPARE(keys[2].first, static_cast<int>(Qt::Key_Down));
    QCOMPARE(table_->RecNo(), 2);  // the handler runs first, then the grid moves
  }

  // Return in a plain QTableView reaches the dialog and clicks the default button. TDBGrid must
  // keep the key. addWidget reparents each view to the dialog, which deletes it when the lambda
  // returns.
  void EnterStaysInTheGrid() {
    // The same dialog with a plain table view shows what the grid prevents.
    auto defaultButtonClicked = [](QAbstractItemView* view) {
      QDialog d;
      auto* layout = new QVBoxLayout(&d);
      layout->addWidget(view);
      auto* ok = new QPushButton(QStringLiteral("OK"), &d);
      layout->addWidget(ok);
      ok->setDefault(true);
      bool clicked = false;
      QObject::connect(ok, &QPushButton::clicked, [&] { clicked = true; });
      d.show();
      view->setFocus();
      QTest::keyClick(view, Qt::Key_Return);
      return clicked;
    };
    QVERIFY(defaultButtonClicked(new QTableView));
    auto* g = new TDBGrid;
    g->SetDataSource(source_.get());
    QVERIFY(!defaultButtonClicked(g));
  }

  void CellColoursComeFromTheHandler() {
    // The handler greys rows whose inmenu is 0 and paints the price cell of row 1 red. The model
    // reports a ForegroundRole value only for the rows the handler coloured.
    grid_->OnGetCellParams = [g = grid_.get()](CellParams& p) {
      if (g->RowValue(p.Row, "inmenu").Int == 0) p.Foreground = QColor(0xC0C0C0);
      if (p.Row == 1 && p.Field && p.Field->FieldName() == "price") p.Background = Qt::red;
    };
    for (int row = 0; row < 5; ++row) {
      const QVariant fg = grid_->model()->index(row, 0).data(Qt::ForegroundRole);
      const bool silver = kMenu[static_cast<size_t>(row)].inmenu == 0;
      QCOMPARE(fg.isValid(), silver);
      if (silver) QCOMPARE(fg.value<QColor>(), QColor(0xC0C0C0));
    }
    // The red background was set for the price column only, so the name cell of row 1 has none.
    QVERIFY(!grid_->model()->index(1, 0).data(Qt::BackgroundRole).isValid());

    // Painting asks the handler, and its background reaches the pixels.
    int asked = 0;
    // Keeps the colouring handler, so that the counting wrapper below can call it after its own
    // checks.
    auto colour = grid_->OnGetCellParams;
    grid_->OnGetCellParams = [&](CellParams& p) {
      ++asked;
      QVERIFY(p.Field != nullptr);
      QVERIFY(p.Row >= 0 && p.Row < 5);
      colour(p);
    };
    // grab() paints the viewport off screen, which calls the handler before it returns.
    const QImage image = grid_->viewport()->grab().toImage();
    QVERIFY(asked > 0);
    const QRect cell = grid_->visualRect(grid_->model()->index(1, 1));
    // The pixel is sampled 2 pixels inside the cell's left edge. The right-aligned price text is
    // far from that point.
    QCOMPARE(image.pixelColor(cell.left() + 2, cell.center().y()), QColor(Qt::red));
  }

  void ModelFollowsInsertDeleteFilterAndClose() {
    QAbstractItemModel* m = grid_->model();
    // Only three values are given, so inmenu stays unset. The grid gains a sixth row and makes the
    // appended record current.
    table_->AppendRecord({TFieldValue::OfInt(6), TFieldValue::OfText(rtl::Utf8ToAnsi("Сок")), TFieldValue::OfFloat(1)});
    QCOMPARE(m->rowCount(), 6);
    QCOMPARE(grid_->currentIndex().row(), table_->RecNo() - 1);
    QCOMPARE(Text(*grid_, table_->RecNo() - 1, 0), QStringLiteral("Сок"));

    table_->First();
    // Deleting the first record moves Кофе up to row 0, and the current row stays 0.
    table_->Delete();
    QCOMPARE(m->rowCount(), 5);
    QCOMPARE(Text(*grid_, 0, 0), QStringLiteral("Кофе"));
    QCOMPARE(grid_->currentIndex().row(), 0);

    // The remaining prices are 2.25, 3, 4.75, 0.5 and 1. Only Кофе, Суп and Плов pass, so Плов is
    // row 2.
    table_->OnFilterRecord = [](TDataSet& ds, bool& accept) { accept = ds.FieldByName("price")->AsFloat() > 2; };
    table_->SetFiltered(true);
    QCOMPARE(m->rowCount(), 3);
    QCOMPARE(Text(*grid_, 2, 0), QStringLiteral("Плов"));
    table_->SetFiltered(false);
    QCOMPARE(m->rowCount(), 5);

    // The file lives in a temporary directory. After Close, the grid keeps its named columns but
    // has no rows. Reopening from the file brings back five rows, and the first column is still
    // 256 pixels wide.
    QTemporaryDir dir;
    const std::string file = dir.filePath("menu.d").toStdString();
    table_->SaveToFile(file);
    table_->Close();
    QCOMPARE(m->rowCount(), 0);
    QCOMPARE(m->columnCount(), 3);  // named columns stay, with their titles
    QCOMPARE(m->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Цена"));
    QVERIFY(!grid_->currentIndex().isValid());
    grid_->viewport()->grab();  // paints an empty grid over a closed dataset
    table_->SetTableName(file);
    table_->Open();
    QCOMPARE(m->rowCount(), 5);
    QCOMPARE(grid_->currentIndex().row(), 0);
    QCOMPARE(grid_->columnWidth(0), 256);
  }

  // An edit that is not yet posted shows in the current row only. Cancel brings the stored value
  // back.
  void UnpostedEditShowsInTheCurrentRow() {
    table_->SetRecNo(2);
    table_->Edit();
    table_->FieldByName("name")->SetAsString("Какао");
    QCOMPARE(Text(*grid_, 1, 0), QStringLiteral("Какао"));
    QCOMPARE(Text(*grid_, 0, 0), QStringLiteral("Чай"));
    table_->Cancel();
    QCOMPARE(Text(*grid_, 1, 0), QStringLiteral("Кофе"));
  }

  // BeforeScroll raises an error, so the click must not move the dataset. The recording service
  // receives the error text prefixed with the table name. QTRY_COMPARE lets the grid return to row
  // 0 during event processing, not necessarily at once.
  void RefusedMoveReportsAndKeepsTheDatasetRow() {
    RecordingDialogService rec;
    ScopedDialogService use(rec);
    table_->BeforeScroll = [](TDataSet& ds) { ds.DatabaseError("no moving"); };
    QTest::mouseClick(grid_->viewport(), Qt::LeftButton, {}, CellCentre(*grid_, 3, 0));
    QCOMPARE(rec.Texts(DialogKind::Error), QStringList{"tMenu: no moving"});
    QCOMPARE(table_->RecNo(), 1);
    QTRY_COMPARE(grid_->currentIndex().row(), 0);
    QCOMPARE(grid_->selectionModel()->selectedRows().value(0).row(), 0);
  }

  void AccessibleNameIsSettable() {
    QCOMPARE(grid_->accessibleName(), QStringLiteral("Список"));
    grid_->setAccessibleName(QStringLiteral("Меню"));
    QCOMPARE(grid_->accessibleName(), QStringLiteral("Меню"));
  }

  // Destroying the table while the grid and source live must empty the grid and clear its DataSet.
  // Painting must still work afterwards.
  void DatasetGoneLeavesAnEmptyGrid() {
    table_.reset();
    QCOMPARE(grid_->model()->rowCount(), 0);
    QVERIFY(grid_->DataSet() == nullptr);
    grid_->viewport()->grab();
  }

  // After opening, the grid must have read fewer than 1000 cells and no row past 99. This shows it
  // reads only the first screen, not a million rows.
  void MillionRowsOpenWithoutReadingEveryRow() {
    constexpr int kRows = 1'000'000;
    TDunorTable t("tBig");
    OpenNumbers(t, kRows);
    TDataSource s(&t);
    QElapsedTimer clock;
    clock.start();
    TDBGrid g;
    g.SetColumns({{"id", "№", 80}, {"name", "Наименование", 150}});
    g.SetDataSource(&s);
    g.resize(300, 400);
    g.show();
    QVERIFY(QTest::qWaitForWindowExposed(&g));
    g.viewport()->repaint();
    const qint64 openMs = clock.elapsed();
    QCOMPARE(g.model()->rowCount(), kRows);
    QCOMPARE(Text(g, 0, 1), QStringLiteral("row 1"));
    QVERIFY2(g.Model()->CellReads() < 1000, std::to_string(g.Model()->CellReads()).c_str());
    QVERIFY(g.Model()->HighestRowRead() < 100);

    clock.restart();
    t.Last();
    g.viewport()->repaint();
    QCOMPARE(g.currentIndex().row(), kRows - 1);
    QVERIFY(RowVisible(g, kRows - 1));
    QCOMPARE(Text(g, kRows - 1, 1), QStringLiteral("row 1000000"));
    QVERIFY(g.Model()->HighestRowRead() >= kRows - 50);  // it painted the end, and only that
    // Clicking row kRows - 3 makes record kRows - 2 current, since rows count from 0 and records
    // from 1.
    QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, CellCentre(g, kRows - 3, 0));
    QCOMPARE(t.RecNo(), kRows - 2);
    g.setFocus();
    QTest::keyClick(&g, Qt::Key_PageUp);
    QVERIFY(t.RecNo() < kRows - 5);
    g.viewport()->repaint();
    const qint64 scrollMs = clock.elapsed();
    // The cap on cell reads covers the whole sequence: opening, Last, the click and PageUp. The
    // timings are printed, not checked.
    QVERIFY2(g.Model()->CellReads() < 3000, std::to_string(g.Model()->CellReads()).c_str());
    qInfo("a million rows: open %lld ms, to the end and back a page %lld ms, %lld cells read", openMs, scrollMs,
          static_cast<long long>(g.Model()->CellReads()));
  }

 private:
  // Created in init and reset in cleanup, in the reverse order of their declaration here.
  std::unique_ptr<rtl::ScopedFormatSettings> ru_;
  std::unique_ptr<TDunorTable> table_;
  std::unique_ptr<TDataSource> source_;
  std::unique_ptr<TDBGrid> grid_;
};

QTEST_MAIN(DBGridTest)
#include "db_grid_test.moc"
