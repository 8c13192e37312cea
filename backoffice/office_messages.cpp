#include "office_messages.h"

namespace office::msg {

std::string AlreadyRunning() { return "Программа уже запущена"; }

std::string NoMenuItemChosen() { return "Не выбран элемент меню !!!"; }
std::string ConfirmDeleteIngredient() { return " Удалить ингридиент ?"; }
std::string NotANumber(const std::string& fieldLabel, const std::string& text) {
  return "«" + fieldLabel + "»: «" + text + "» — не число. Ничего не сохранено.";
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

std::string ReportNotAvailable() { return "Отчет пока не доступен"; }

std::string WaiterWithoutName() { return "Не указано имя официанта. Официант не сохранен."; }
std::string WaiterWithoutCode() { return "Не указан пароль: без него официант не сможет войти. Официант не сохранен."; }
std::string CodeTaken(const std::string& otherWaiter) {
  return "Этот пароль уже у официанта «" + otherWaiter + "». Официант не сохранен.";
}

std::string GroupNotStored() { return "Группа не сохранена."; }
std::string MenuItemNotStored() { return "Строка меню не сохранена."; }
std::string RecipeLineNotStored() { return "Ингридиент в калькуляцию не добавлен."; }
std::string RecipeLineNotDeleted() { return "Ингридиент из калькуляции не удален."; }
std::string IngredientNotStored() { return "Ингридиент не сохранен."; }
std::string SupplyNotStored() { return "Поступление не внесено, остатки не изменены."; }
std::string WaiterNotStored() { return "Официант не сохранен."; }

}  // namespace office::msg
