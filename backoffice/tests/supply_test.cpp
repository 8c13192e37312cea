// Supplies without windows: the figures of a line and the stock that follows
// every stored, edited or refused line.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "cafe_folder.h"
#include "record_store.h"
#include "refusal.h"
#include "rtl/datetime.h"
#include "rtl/format_settings.h"
#include "save_table.h"
#include "supply.h"

using namespace office;

// With whole packs, the accounting quantity is kol × kolEd and the sum is kol × price. For
// example, 2 × 500 = 1000 and 2 × 80 = 160. Without packs there is no accounting quantity, and the
// sum is kolf / kolEd × price, for example 250 / 500 × 80 = 40.
TEST(SupplyFiguresTest, PurchaseUnitsOrAccountingUnits) {
  const struct {
    const char* what;
    double kol, kolEd, kolf, price;
    std::optional<double> accounting;
    double sum;
  } cases[] = {
      {"2 packs of 500 at 80", 2, 500, 0, 80, 1000.0, 160},
      {"250 units directly", 0, 500, 250, 80, std::nullopt, 40},
      {"250 units, the price changed", 0, 500, 250, 100, std::nullopt, 50},
      {"half a pack", 0.5, 1000, 0, 50, 500.0, 25},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(AccountingQuantity(c.kol, c.kolEd), c.accounting);
    EXPECT_DOUBLE_EQ(SupplySum(c.kol, c.kolEd, c.kolf, c.price), c.sum);
  }
  // With no packs and a kolEd of 0, the sum divides by zero and is not finite.
  EXPECT_FALSE(std::isfinite(SupplySum(0, 0, 250, 80)));
  // ShownSum rounds away binary noise: 0.1 + 0.2 is 0.30000000000000004 and must show as exactly
  // 0.3.
  EXPECT_EQ(ShownSum(0.1 + 0.2), 0.3);
}

namespace {

// Each test starts from three ingredients, catid 1 to 3, each sold in packs of 500 г at 80, with
// no stock and no supply lines.
class SupplyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    OpenTable(cat, "cat.d");
    OpenTable(post, "post.d");
    for (int id : {1, 2, 3})
      StoreRecord(cat, true,
                  {{"catid", id},
                   {"name", std::string("Ингридиент ") + char('0' + id)},
                   {"bazed", "г"},
                   {"ed", "пачка"},
                   {"kol", 500.0},
                   {"price", 80.0}},
                  "cat.d", "");
    // The filter reads hidden at filter time, so a test hides an ingredient by setting hidden and
    // turning filtering on. With hidden at 0, every catid (1 to 3) is accepted.
    cat.OnFilterRecord = [this](TDataSet& d, bool& accept) { accept = d.FieldByName("catid")->AsInteger() != hidden; };
  }

  // Gives each line the next free num in post. kolf is kol × 500 when packs are given, otherwise
  // the kolf argument. For example, Line(2, 2) has kolf 1000 and Line(2, 0, 250) has kolf 250.
  SupplyLine Line(int catid, double kol, double kolf = 0) {
    SupplyLine l;
    l.num = NextId(post, "num");
    l.day = rtl::EncodeDate(2026, 12, 1);
    l.dateText = "01.12.2026";
    l.catid = catid;
    l.name = "Ингридиент " + std::to_string(catid);
    l.kol = kol;
    l.koled = 500;
    l.kolf = kol != 0 ? kol * 500 : kolf;
    l.price = 80;
    l.ed = "пачка";
    l.bazed = "г";
    return l;
  }

  // Stock of every ingredient, as saved in cat.d.
  static std::map<int, double> Stock() {
    // Opens the file afresh, so it shows what was saved rather than the fixture's tables in
    // memory.
    TDunorTable t;
    OpenTable(t, "cat.d");
    std::map<int, double> out;
    for (t.First(); !t.Eof(); t.Next()) out[t.FieldByName("catid")->AsInteger()] = t.FieldByName("ost")->AsFloat();
    return out;
  }
  // The sum of kolf per ingredient over the supply lines saved in post.d.
  static std::map<int, double> Supplied() {
    TDunorTable t;
    OpenTable(t, "post.d");
    // Every ingredient starts at 0, so the map can equal Stock() even for ingredients with no
    // lines.
    std::map<int, double> out = {{1, 0}, {2, 0}, {3, 0}};
    for (t.First(); !t.Eof(); t.Next()) out[t.FieldByName("catid")->AsInteger()] += t.FieldByName("kolf")->AsFloat();
    return out;
  }
  // The same in memory.
  std::map<int, double> StockInMemory() {
    std::map<int, double> out;
    for (int row = 0; row < cat.ViewCount(); ++row)
      out[static_cast<int>(cat.RowValue(row, *cat.FieldByName("catid")).Int)] =
          cat.RowValue(row, *cat.FieldByName("ost")).Float;
    return out;
  }

  // The Russian format settings hold for the fixture's lifetime. The expected messages use their
  // number formats, such as "100 000".
  rtl::ScopedFormatSettings russian{rtl::RussianFormatSettings()};
  CafeFolder cafe{false};
  TDunorTable cat{"tCat"}, post{"tPost"};
  int hidden = 0;
};

}  // namespace

TEST_F(SupplyTest, ALineRaisesTheStockOfItsIngredient) {
  // The first line of an empty post.d gets num 1.
  const SupplyLine line = Line(2, 2);
  EXPECT_EQ(line.num, 1);
  StoreSupply(cat, post, line, true);
  EXPECT_EQ(Stock(), (std::map<int, double>{{1, 0}, {2, 1000}, {3, 0}}));
  post.First();
  EXPECT_EQ(post.FieldByName("summ")->AsFloat(), 160);
  EXPECT_EQ(post.FieldByName("kolf")->AsFloat(), 1000);
  EXPECT_EQ(post.FieldByName("date")->AsString(), "01.12.2026");
  // A line in units directly adds its 250 to the 1000 already stocked.
  StoreSupply(cat, post, Line(2, 0, 250), true);
  EXPECT_EQ(Stock()[2], 1250);
  EXPECT_EQ(Stock(), Supplied());
}

TEST_F(SupplyTest, EditingALineMovesOnlyTheDifferenceOrToAnotherIngredient) {
  StoreSupply(cat, post, Line(1, 2), true);  // 1000
  StoreSupply(cat, post, Line(3, 1), true);  // 500
  // Re-storing num 1 with isNew false while post stands on its first record edits that line. Stock
  // 1 goes from 1000 to 1500, and ingredient 3 keeps its 500.
  SupplyLine edited = Line(1, 3);            // 1000 -> 1500
  edited.num = 1;
  post.First();
  StoreSupply(cat, post, edited, false);
  EXPECT_EQ(Stock(), (std::map<int, double>{{1, 1500}, {2, 0}, {3, 500}}));
  // The same line moved to ingredient 2 takes its whole quantity off ingredient 1 and puts 1500 on
  // ingredient 2.
  SupplyLine moved = Line(2, 3);  // the same line, another ingredient
  moved.num = 1;
  post.First();
  StoreSupply(cat, post, moved, false);
  EXPECT_EQ(Stock(), (std::map<int, double>{{1, 0}, {2, 1500}, {3, 500}}));
  EXPECT_EQ(Stock(), Supplied());
}

TEST_F(SupplyTest, AnIngredientHiddenByTheSearchIsStillTheOneChanged) {
  // Ingredient 2 is filtered out of cat. The store must still change it, and the filter and
  // visible count must be the same afterwards.
  hidden = 2;
  cat.SetFiltered(true);
  ASSERT_EQ(cat.RecordCount(), 2);
  StoreSupply(cat, post, Line(2, 1), true);
  EXPECT_EQ(Stock(), (std::map<int, double>{{1, 0}, {2, 500}, {3, 0}}));
  EXPECT_TRUE(cat.Filtered());
  EXPECT_EQ(cat.RecordCount(), 2);
}

TEST_F(SupplyTest, ARefusedLineChangesNothing) {
  // Line(1, 1) with catid 0 is refused as having no ingredient. catid 9 does not exist in the
  // catalogue.
  SupplyLine noIngredient = Line(1, 1);
  noIngredient.catid = 0;
  SupplyLine gone = Line(9, 1);
  // With no packs and a kolEd of 0, the sum is not finite, as in the first test.
  SupplyLine noSum = Line(1, 0, 250);
  noSum.koled = 0;
  SupplyLine negative = Line(1, -5);
  SupplyLine huge = Line(1, 0, 1e20);
  SupplyLine noDate = Line(1, 1);
  noDate.day = 0;
  noDate.dateText = "32.13.2026";
  SupplyLine negativePrice = Line(1, 1);
  negativePrice.price = -50;
  SupplyLine nothing = Line(1, 0, 0);

  const struct {
    const char* what;
    SupplyLine line;
    std::string message;
  } cases[] = {
      {"no ingredient", noIngredient, "Не выбран ингридиент!"},
      {"an ingredient not in the catalogue", gone,
       "Ингридиента «Ингридиент 9» (№9) нет в каталоге. Поступление не внесено, остатки не изменены."},
      {"a sum that is no number", noSum,
       "Сумму не вычислить: у ингридиента «Ингридиент 1» объем/вес равен 0. Укажите количество в единицах закупки. "
       "Поступление не внесено."},
      {"a negative quantity", negative, "«Количество»: «-5» — нужно число от 0 до 100 000. Ничего не сохранено."},
      {"an absurd quantity", huge,
       "«Количество уч.»: «1E20» — нужно число больше 0 и не больше 1 000 000 000. Ничего не сохранено."},
      {"no quantity at all", nothing,
       "«Количество уч.»: «0» — нужно число больше 0 и не больше 1 000 000 000. Ничего не сохранено."},
      {"a date that is none", noDate,
       "«Дата»: «32.13.2026» — не дата (нужна дата вида 31.12.2026). Ничего не сохранено."},
      {"a negative price", negativePrice,
       "«Цена закупочная»: «-50» — нужно число от 0 до 1 000 000. Ничего не сохранено."},
  };
  // Each case must throw a Refusal with its message. It must leave post without records and every
  // in-memory stock at 0.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      StoreSupply(cat, post, c.line, true);
      ADD_FAILURE() << "stored";
    } catch (const Refusal& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
    EXPECT_EQ(post.RecordCount(), 0);
    EXPECT_EQ(StockInMemory(), (std::map<int, double>{{1, 0}, {2, 0}, {3, 0}}));
  }
}

TEST_F(SupplyTest, AFailedSaveOfEitherFilePutsBothTablesBack) {
  StoreSupply(cat, post, Line(1, 1), true);
  for (const char* file : {"post.d", "cat.d"}) {
    SCOPED_TRACE(file);
    {
      UnwritableFile locked(file);
      SupplyLine edited = Line(2, 4);
      edited.num = 1;
      post.First();
      try {
        StoreSupply(cat, post, edited, false);
        ADD_FAILURE() << "stored";
      } catch (const ESaveFailed& e) {
        EXPECT_EQ(e.File(), file);
      }
    }
    EXPECT_EQ(StockInMemory(), (std::map<int, double>{{1, 500}, {2, 0}, {3, 0}}));
    EXPECT_EQ(post.RecordCount(), 1);
    post.First();
    EXPECT_EQ(post.FieldByName("catid")->AsInteger(), 1);
    EXPECT_EQ(post.FieldByName("kolf")->AsFloat(), 500);
    // post.d is written back when cat.d fails: the files agree even if the
    // back office is closed now.
    EXPECT_EQ(Stock(), Supplied());
    EXPECT_EQ(Supplied(), (std::map<int, double>{{1, 500}, {2, 0}, {3, 0}}));
  }
  // Once the files are writable again, storing works and the two files agree.
  StoreSupply(cat, post, Line(3, 1), true);
  EXPECT_EQ(Stock(), Supplied());
}

TEST_F(SupplyTest, WhenTheSupplyCannotBeWrittenBackEitherTheMessageSaysSoAndARetryMends) {
  {
    // The save of cat.d fails after post.d has been saved. The message must say that post.d
    // already holds the change.
    DiskFillsUp full({{"post.d", 1}, {"cat.d", 0}});
    try {
      StoreSupply(cat, post, Line(2, 1), true);
      ADD_FAILURE() << "stored";
    } catch (const ESaveFailed& e) {
      EXPECT_EQ(e.File(), "cat.d");
      EXPECT_NE(std::string(e.what()).find("\nФайл «post.d» уже сохранён с этими изменениями"), std::string::npos)
          << e.what();
    }
    // In memory the new line is undone, even though post.d on disk has it.
    EXPECT_EQ(post.RecordCount(), 0);
  }
  // Retrying the same line leaves exactly one record, and the stock matches the supplies.
  StoreSupply(cat, post, Line(2, 1), true);
  EXPECT_EQ(Stock(), Supplied());
  EXPECT_EQ(post.RecordCount(), 1);
}

TEST_F(SupplyTest, TheStockIsExactlyTheSumOfTheSuppliesWhateverIsEdited) {
  // Moving differences would leave 1e9 + 0.3 - 1e9 + 0.1 = 0.40000000009...
  StoreSupply(cat, post, Line(1, 0, 1e9), true);
  StoreSupply(cat, post, Line(1, 0, 0.3), true);
  SupplyLine edited = Line(1, 0, 0.1);
  edited.num = 1;
  post.First();
  StoreSupply(cat, post, edited, false);
  EXPECT_EQ(Stock().at(1), 0.1 + 0.3);
  EXPECT_EQ(Stock(), Supplied());
}

TEST_F(SupplyTest, DeletingALineTakesItsQuantityOffTheStock) {
  StoreSupply(cat, post, Line(1, 2), true);
  StoreSupply(cat, post, Line(2, 1), true);
  // post.First() makes the ingredient 1 line, with 1000, the current record, so DeleteSupply
  // removes it.
  post.First();
  DeleteSupply(cat, post);
  EXPECT_EQ(Stock(), (std::map<int, double>{{1, 0}, {2, 500}, {3, 0}}));
  EXPECT_EQ(Stock(), Supplied());
  {
    // If cat.d cannot be written, the delete throws and both the line and the stock stay as they
    // were.
    UnwritableFile locked("cat.d");
    post.First();
    EXPECT_THROW(DeleteSupply(cat, post), ESaveFailed);
  }
  EXPECT_EQ(post.RecordCount(), 1);
  EXPECT_EQ(Stock(), (std::map<int, double>{{1, 0}, {2, 500}, {3, 0}}));
  EXPECT_EQ(Stock(), Supplied());
}

TEST_F(SupplyTest, AStockThatDisagreesWithTheSuppliesIsFoundAndMended) {
  StoreSupply(cat, post, Line(2, 1), true);
  // Ingredient 1 is set to 5000 with no supplies behind it. Ingredient 2 is set 1e-9 above its
  // 500, and that small difference must not count as a mismatch.
  cat.Locate("catid", 1, 0);
  StoreRecord(cat, false, {{"ost", 5000.0}}, "cat.d", "");
  cat.Locate("catid", 2, 0);
  StoreRecord(cat, false, {{"ost", 500.0 + 1e-9}}, "cat.d", "");  // rounding of an older file: agrees
  // Ingredient 1 is hidden by the filter, yet it must still be found and mended, and filtering
  // must still be on afterwards.
  hidden = 1;
  cat.SetFiltered(true);
  const std::vector<StockMismatch> found = FindStockMismatches(cat, post);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].catid, 1);
  EXPECT_EQ(found[0].name, "Ингридиент 1");
  EXPECT_EQ(found[0].stock, 5000);
  EXPECT_EQ(found[0].supplied, 0);
  // Mending sets the stock to the supplied total, here 0. After that, no mismatch is found.
  MendStock(cat, post, found);
  EXPECT_EQ(Stock().at(1), 0);
  EXPECT_TRUE(FindStockMismatches(cat, post).empty());
  EXPECT_TRUE(cat.Filtered());
}
