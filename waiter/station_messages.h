// Every text the waiter station shows, in one place (UTF-8).
#pragma once

#include <string>

namespace waiter::msg {

// The main window's caption and the title of the station's boxes.
std::string StationTitle();

// Sign-in found nobody for the typed code.
std::string NoWaiter();
// The table window's caption: "Стол №12 Анна".
std::string TableCaption(int stolNo, const std::string& garcName);

std::string ConfirmDeleteLine();
// "Заказ кухня" when every kitchen line of the table was on a ticket.
std::string ReprintKitchen();
// The marks of a kitchen ticket: printed again, and a line taken back.
std::string RepeatMark();
std::string CancelMark();
// "Внести" while the search shows no menu item.
std::string NoItemChosen();
// "Внести" with a quantity field that does not show a whole number of
// portions in range; `typed` is what it shows.
std::string PortionsOutOfRange(const std::string& typed);

std::string OpenLinesLeft();
std::string ConfirmCloseShift();

// What a failed save means for the lines, after the file and the reason.
std::string LineNotAdded();
std::string LineNotDeleted();
std::string TableNotSettled();
std::string ShiftNotClosed();
std::string TicketPrintedNotMarked();
// A sent line whose cancellation ticket did not print stays.
std::string LineKeptNoCancelTicket();

}  // namespace waiter::msg
