// Every text of a program on a hall, in one place (UTF-8): both programs
// show them as they are.
#pragma once

#include <string>

namespace hall::msg {

// hall.conf cannot be used; the program does not start.
std::string ConfUnreadable(const std::string& file, const std::string& reason);
std::string ConfReadableByOthers(const std::string& file, unsigned mode);
std::string ConfBad(const std::string& reason);
std::string ConfNoDatabase(const std::string& file);

// A new terminal's first start without the server.
std::string FetchFailed(const std::string& reason);
// The back office without the server.
std::string OfficeNeedsServer(const std::string& reason);
// A station that never worked on the hall, started without the server.
std::string NoCopyYet(const std::string& reason);

// A save the server refused because another station changed the same rows.
std::string ChangedElsewhere(const std::string& consequence);
// A save under a lock the connection lost.
std::string LockLost(const std::string& consequence);
// A save the server could not be asked about (the back office).
std::string SaveUnreachable(const std::string& reason, const std::string& consequence);
// Any other refusal of the server.
std::string SaveFailed(const std::string& reason, const std::string& consequence);
// The local copy of a file could not be written; the server has the data.
std::string CopyBehind(const std::string& file, const std::string& reason);

// Locks held elsewhere. `holder`: the station and the waiter.
std::string TableBusy(int stol, const std::string& holder);
std::string ShiftBusy(const std::string& holder);
// What a station holding a lock is called for the others.
std::string Holder(const std::string& station, const std::string& waiter);

// The station's status bar.
std::string Offline(int waiting);
std::string BackOnline(int sent);
// Offline: a table with lines of another station, and the shift close.
std::string ForeignTableOffline(int stol);
std::string ShiftNeedsServer();
// The line chosen went while the table was brought up to date.
std::string LineGone();
// Changes of the outbox the server could no longer take: one line each.
std::string NotSent(const std::string& lines);
// One such line: what the row was, and what was done to it.
std::string NotSentLine(const std::string& row, const std::string& what);
// What a kept row was: its table, dish and portions.
std::string RowText(int stol, const std::string& bname, int kol);
// What was done to a row, for NotSentLine.
std::string WasSettled();
std::string WasDeleted();
std::string WasChanged();
// hall.state cannot be read: it may hold changes not sent yet.
std::string StateDamaged(const std::string& file);
// The connection went while the shift close was sent.
std::string ShiftCutShort(const std::string& reason);
// Who holds a lock when the server does not say.
std::string SomeStation();
// The outbox could not be kept on disk.
std::string OutboxNotKept(const std::string& reason);

}  // namespace hall::msg
