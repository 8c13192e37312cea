/*
 * Builds every text the back office shows, in Russian. Most editor refusals end with
 * kNothingStored, so the user knows no record changed. Deletion refusals name the record, the
 * count or names that block it, and what must go first. Names and typed texts are quoted in
 * guillemets.
 */
#include "office_messages.h"

#include "rtl/datetime.h"

namespace office::msg {

namespace {

// Starts with a space because it is appended straight after the message's closing full stop.
const char* const kNothingStored = " Ничего не сохранено.";

// 1000000 as "1 000 000": limits read at a glance.
std::string Grouped(double value) {
  // The value is truncated toward zero before grouping: 1000000.7 gives "1000000".
  std::string digits = std::to_string(static_cast<long long>(value));
  // Spaces are inserted from the right in steps of three: "1000000" (7 digits) gets a space at 4,
  // then at 1, giving "1 000 000"; i > 0 stops before a leading space.
  for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3) digits.insert(static_cast<size_t>(i), " ");
  return digits;
}

}  // namespace

std::string OfficeTitle() { return "Администратор"; }

std::string NoMenuItemChosen() { return "Не выбран элемент меню !!!"; }
std::string ConfirmDeleteIngredient() { return " Удалить ингридиент ?"; }
std::string NotANumber(const std::string& fieldLabel, const std::string& text) {
  return "«" + fieldLabel + "»: «" + text + "» — не число." + kNothingStored;
}
std::string FieldEmpty(const std::string& fieldLabel) {
  return "«" + fieldLabel + "»: поле не заполнено." + kNothingStored;
}
std::string FieldTooLong(const std::string& fieldLabel, int chars, int limit) {
  return "«" + fieldLabel + "»: " + std::to_string(chars) + " знаков, а поле вмещает не больше " +
         std::to_string(limit) + "." + kNothingStored;
}
std::string NumberOutOfRange(const std::string& fieldLabel, const std::string& text, double min, double max,
                             bool minIncluded) {
  // minIncluded picks the wording: "from min to max" for an inclusive bound, "greater than min and
  // not greater than max" for a strict one, matching CheckNumber's test.
  const std::string rule = minIncluded ? "нужно число от " + Grouped(min) + " до " + Grouped(max)
                                       : "нужно число больше " + Grouped(min) + " и не больше " + Grouped(max);
  return "«" + fieldLabel + "»: «" + text + "» — " + rule + "." + kNothingStored;
}
std::string WholeNumberOutOfRange(const std::string& fieldLabel, const std::string& text, int min, int max) {
  // The spin edit's bounds are printed ungrouped, and no kNothingStored ending follows.
  return "«" + fieldLabel + "»: «" + text + "» — нужно целое число от " + std::to_string(min) + " до " +
         std::to_string(max) + ".";
}
std::string NotADate(const std::string& fieldLabel, const std::string& text) {
  // The period wording plus the nothing-stored ending; NotADateOfPeriod alone serves where nothing
  // is being stored.
  return NotADateOfPeriod(fieldLabel, text) + kNothingStored;
}
std::string NotADateOfPeriod(const std::string& fieldLabel, const std::string& text) {
  // The hint formats a fixed date through rtl::DateToText, so the expected form always matches
  // what that function produces.
  return "«" + fieldLabel + "»: «" + text + "» — не дата (нужна дата вида " +
         rtl::DateToText(rtl::EncodeDate(2026, 12, 31)) + ").";
}

std::string NoIngredientChosen() { return "Не выбран ингридиент!"; }
std::string IngredientGone(int catid, const std::string& name) {
  return "Ингридиента «" + name + "» (№" + std::to_string(catid) +
         ") нет в каталоге. Поступление не внесено, остатки не изменены.";
}
std::string SumNotFinite(const std::string& ingredient) {
  return "Сумму не вычислить: у ингридиента «" + ingredient +
         "» объем/вес равен 0. Укажите количество в единицах закупки. Поступление не внесено.";
}

std::string PeriodBackwards(const std::string& from, const std::string& to) {
  return "Начало периода (" + from + ") позже его конца (" + to + "). Отчет не изменен.";
}
std::string SaveCsvTitle() { return "Сохранить отчет в CSV"; }
std::string CsvNotSaved(const std::string& path, const std::string& reason) {
  return "Не удалось сохранить «" + path + "»: " + reason + ". Файл не записан.";
}

std::string StockDisagrees(const std::vector<std::string>& lines) {
  // The heading, then one StockLine per ingredient on its own line, then the question; an empty
  // list leaves only the heading and the question.
  std::string text = "Остатки не сходятся с журналом поступлений (остаток — это сумма поступлений):";
  for (const std::string& line : lines) text += "\n" + line;
  return text + "\nИсправить остатки по журналу поступлений?";
}
std::string StockLine(const std::string& ingredient, const std::string& stock, const std::string& supplied) {
  return "«" + ingredient + "»: остаток " + stock + ", поступило " + supplied;
}
std::string StockNotMended() { return "Остатки не исправлены."; }

std::string WaiterWithoutName() { return "Не указано имя официанта. Официант не сохранен."; }
std::string WaiterWithoutCode() { return "Не указан пароль: без него официант не сможет войти. Официант не сохранен."; }
std::string CodeTaken(const std::string& otherWaiter) {
  return "Этот пароль уже у официанта «" + otherWaiter + "». Официант не сохранен.";
}

std::string NothingToDelete() { return "Нечего удалять: список пуст."; }
std::string ConfirmDeleteGroup(const std::string& group) { return "Удалить группу «" + group + "»?"; }
std::string ConfirmDeleteItem(const std::string& item) {
  return "Удалить «" + item + "» из меню вместе с его калькуляцией?";
}
std::string ConfirmDeleteCatalogueIngredient(const std::string& ingredient) {
  return "Удалить ингридиент «" + ingredient + "» из каталога?";
}
std::string ConfirmDeleteSupply(int num, const std::string& ingredient) {
  // Warns that deleting a supply lowers the ingredient's stock by its quantity.
  return "Удалить поступление №" + std::to_string(num) + " («" + ingredient +
         "»)? Остаток ингридиента уменьшится на его количество.";
}
std::string ConfirmDeleteWaiter(const std::string& waiter) {
  return "Удалить официанта «" + waiter + "»? Его имя останется в строках заказов и продаж.";
}
std::string GroupNotEmpty(const std::string& group, int items) {
  // items is the count from CheckGroupDeletable, taken over the whole menu whatever its view
  // shows.
  return "В группе «" + group + "» есть блюда (" + std::to_string(items) +
         "). Удалить можно только пустую группу: сначала удалите её блюда.";
}
std::string ItemOnOpenTables(const std::string& item, int lines) {
  // lines counts the open order lines that name the item, read from the file by
  // CheckItemDeletable.
  return "«" + item + "» есть в открытых заказах на столах (строк: " + std::to_string(lines) +
         "). Удалить его можно, когда по этим столам рассчитаются и смена будет закрыта.";
}
std::string ItemInShift(const std::string& item, int lines) {
  return "«" + item + "» продано в текущей смене (строк: " + std::to_string(lines) +
         ") и войдёт в отчёт за смену. Удалить его можно после закрытия смены.";
}
std::string OrderLinesUnreadable(const std::string& file, const std::string& reason) {
  // Ends with "nothing deleted", since this refusal comes before any change.
  return "Не удалось прочитать файл «" + file + "», чтобы проверить открытые заказы: " + reason +
         ". Ничего не удалено.";
}
std::string IngredientInRecipes(const std::string& ingredient, const std::vector<std::string>& items) {
  std::string list;
  // The first name goes in without a comma and each later one after ", ": {A, B} gives «A», «B».
  for (const std::string& item : items) list += (list.empty() ? "«" : ", «") + item + "»";
  return "Ингридиент «" + ingredient + "» входит в калькуляцию: " + list +
         ". Сначала уберите его из калькуляций этих блюд.";
}
std::string IngredientInStock(const std::string& ingredient, const std::string& stock, const std::string& unit) {
  // stock arrives already formatted as text, and unit is the ingredient's base unit.
  return "Ингридиент «" + ingredient + "» ещё есть на складе: " + stock + " " + unit +
         ". Удалить можно ингридиент с нулевым остатком (удалите его поступления).";
}

// Short endings for a failed save, shown after the file and the reason; the supply endings add
// that the stock was not changed.
std::string GroupNotStored() { return "Группа не сохранена."; }
std::string MenuItemNotStored() { return "Строка меню не сохранена."; }
std::string RecipeLineNotStored() { return "Ингридиент в калькуляцию не добавлен."; }
std::string RecipeLineNotDeleted() { return "Ингридиент из калькуляции не удален."; }
std::string IngredientNotStored() { return "Ингридиент не сохранен."; }
std::string SupplyNotStored() { return "Поступление не внесено, остатки не изменены."; }
std::string WaiterNotStored() { return "Официант не сохранен."; }
std::string GroupNotDeleted() { return "Группа не удалена."; }
std::string MenuItemNotDeleted() { return "Строка меню не удалена."; }
std::string IngredientNotDeleted() { return "Ингридиент не удален."; }
std::string SupplyNotDeleted() { return "Поступление не удалено, остатки не изменены."; }
std::string WaiterNotDeleted() { return "Официант не удален."; }

}  // namespace office::msg
