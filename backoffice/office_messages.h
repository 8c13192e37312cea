// Every text the back office shows, in one place (UTF-8).
#pragma once

#include <string>
#include <vector>

namespace office::msg {

// The main window's caption and the title of the back office's boxes.
std::string OfficeTitle();

std::string NoMenuItemChosen();
std::string ConfirmDeleteIngredient();
std::string NotANumber(const std::string& fieldLabel, const std::string& text);
// What an editor refuses, naming the field by its label and the rule.
std::string FieldEmpty(const std::string& fieldLabel);
std::string FieldTooLong(const std::string& fieldLabel, int chars, int limit);
std::string NumberOutOfRange(const std::string& fieldLabel, const std::string& text, double min, double max,
                             bool minIncluded);
std::string WholeNumberOutOfRange(const std::string& fieldLabel, const std::string& text, int min, int max);
std::string NotADate(const std::string& fieldLabel, const std::string& text);
// The same where nothing is being stored (a bound of a period).
std::string NotADateOfPeriod(const std::string& fieldLabel, const std::string& text);

std::string NoIngredientChosen();
std::string IngredientGone(int catid, const std::string& name);
std::string SumNotFinite(const std::string& ingredient);

// The sales report.
std::string PeriodBackwards(const std::string& from, const std::string& to);
std::string SaveCsvTitle();
std::string CsvNotSaved(const std::string& path, const std::string& reason);

// Stock that is not the sum of its supplies, found when the back office
// starts: one line per ingredient, then the question whether to set it so.
std::string StockDisagrees(const std::vector<std::string>& lines);
std::string StockLine(const std::string& ingredient, const std::string& stock, const std::string& supplied);
std::string StockNotMended();

std::string WaiterWithoutName();
std::string WaiterWithoutCode();
std::string CodeTaken(const std::string& otherWaiter);

// Deleting from the directories: the questions, and why not.
std::string NothingToDelete();
std::string ConfirmDeleteGroup(const std::string& group);
std::string ConfirmDeleteItem(const std::string& item);
std::string ConfirmDeleteCatalogueIngredient(const std::string& ingredient);
std::string ConfirmDeleteSupply(int num, const std::string& ingredient);
std::string ConfirmDeleteWaiter(const std::string& waiter);
std::string GroupNotEmpty(const std::string& group, int items);
std::string ItemOnOpenTables(const std::string& item, int lines);
std::string ItemInShift(const std::string& item, int lines);
std::string OrderLinesUnreadable(const std::string& file, const std::string& reason);
std::string IngredientInRecipes(const std::string& ingredient, const std::vector<std::string>& items);
std::string IngredientInStock(const std::string& ingredient, const std::string& stock, const std::string& unit);

// What a failed save means for the record, after the file and the reason.
std::string GroupNotStored();
std::string MenuItemNotStored();
std::string RecipeLineNotStored();
std::string RecipeLineNotDeleted();
std::string IngredientNotStored();
std::string SupplyNotStored();
std::string WaiterNotStored();
std::string GroupNotDeleted();
std::string MenuItemNotDeleted();
std::string IngredientNotDeleted();
std::string SupplyNotDeleted();
std::string WaiterNotDeleted();

}  // namespace office::msg
