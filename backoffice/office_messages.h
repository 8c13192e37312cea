// Every text the back office shows, in one place (UTF-8).
#pragma once

#include <string>

namespace office::msg {

std::string AlreadyRunning();

std::string NoMenuItemChosen();
std::string ConfirmDeleteIngredient();
std::string NotANumber(const std::string& fieldLabel, const std::string& text);

std::string NoIngredientChosen();
std::string IngredientGone(int catid, const std::string& name);
std::string SumNotFinite(const std::string& ingredient);

std::string ReportNotAvailable();

std::string WaiterWithoutName();
std::string WaiterWithoutCode();
std::string CodeTaken(const std::string& otherWaiter);

// What a failed save means for the record, after the file and the reason.
std::string GroupNotStored();
std::string MenuItemNotStored();
std::string RecipeLineNotStored();
std::string RecipeLineNotDeleted();
std::string IngredientNotStored();
std::string SupplyNotStored();
std::string WaiterNotStored();

}  // namespace office::msg
