/*
 * Returns each fixed text the waiter station shows as a UTF-8 std::string. TableCaption and
 * PortionsOutOfRange splice their arguments into the text.
 */
#include "station_messages.h"

namespace waiter::msg {

// StationSetup uses this as the program's title.
std::string StationTitle() { return "Кафе \"Лотан\""; }

std::string NoWaiter() { return "Не выбран официант !!!"; }
std::string TableCaption(int stolNo, const std::string& garcName) {
  // No space between the number sign and the table number. The waiter's name follows as given.
  return "Стол №" + std::to_string(stolNo) + " " + garcName;
}

std::string ConfirmDeleteLine() { return "Удалить строку ?"; }
std::string ReprintKitchen() { return "Все блюда стола уже отправлены на кухню. Напечатать повторно?"; }
std::string RepeatMark() { return "ПОВТОР"; }
std::string CancelMark() { return "ОТМЕНА"; }
std::string NoItemChosen() { return "Не выбрано блюдо: поиск не нашёл в меню ни одного блюда. Строка не добавлена."; }

std::string PortionsOutOfRange(const std::string& typed) {
  // `typed` is placed between the quotation marks unchanged, even when empty.
  return "«Количество»: «" + typed + "» — нужно целое число порций от 1 до 999. Строка заказа не добавлена.";
}

std::string OpenLinesLeft() { return "Еще все клиенты не расчитались! Смену закрыть невозможно !"; }
std::string ConfirmCloseShift() { return "Закрыть смену ?"; }

std::string LineNotAdded() { return "Строка заказа не добавлена."; }
std::string LineNotDeleted() { return "Строка заказа не удалена."; }
std::string TableNotSettled() { return "Расчет не проведен: строки заказа остались на столе."; }
// CloseShift passes this to Save as what a failed save means.
std::string ShiftNotClosed() { return "Смена не закрыта: проданные строки остались в смене."; }
std::string TicketPrintedNotMarked() {
  return "Талон на кухню напечатан, но отметка об этом не сохранена: эти блюда попадут и в следующий талон.";
}
std::string LineKeptNoCancelTicket() {
  return "Строка не удалена: кухня не получила талон отмены. Повторите, когда принтер заработает.";
}

}  // namespace waiter::msg
