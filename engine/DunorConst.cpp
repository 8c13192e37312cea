/*
 * Builds the engine's messages that carry values, as functions in namespaces DunorConst and
 * DBConst that return std::string. Many repeat the wording of the printf patterns in DunorConst.h,
 * but the values are put in without printf. Each quoted text goes through Text and each number
 * through Num, and the three wrong-length messages share WrongLength. The functions keep no state.
 * The limits named in the texts are only words here; the callers decide when to raise them.
 */
#include "DunorConst.h"

namespace {

// Decimal digits with a leading '-' for negatives, as std::to_string gives them; int arguments
// widen to int64_t.
std::string Num(int64_t n) { return std::to_string(n); }
// A text quoted in a message. A zero byte would end the message where an
// exception carries it, so it is shown as "\0".
std::string Text(std::string_view s) {
  std::string out;
  // At least one byte per input byte; each zero byte adds one more.
  out.reserve(s.size());
  for (char c : s) {
    if (c == '\0')
      out += "\\0";
    else
      out += c;
  }
  return out;
}

// WrongFieldLength("kol", 7, 3) gives "Field 'kol' has wrong length 7 in record 3"; what is the
// opening up to the quote before the field name.
std::string WrongLength(const char* what, std::string_view field, int64_t length, int record) {
  return what + Text(field) + "' has wrong length " + Num(length) + " in record " + Num(record);
}

}  // namespace

namespace DunorConst {

// code is printed where the other two messages print a length.
std::string WrongFieldLength(std::string_view field, int64_t code, int record) {
  return WrongLength("Field '", field, code, record);
}
std::string WrongStringLength(std::string_view field, int64_t length, int record) {
  return WrongLength("String field '", field, length, record);
}
std::string WrongBlobLength(std::string_view field, int64_t length, int record) {
  return WrongLength("BLOB field '", field, length, record);
}
// e.g. (9, 10) gives "Number of records read (9) does not match declared record count (10)".
std::string RecordCountMismatch(int read, int declared) {
  return "Number of records read (" + Num(read) + ") does not match declared record count (" + Num(declared) + ")";
}

std::string NotesTooLong(int64_t length) {
  return "Notes text is too long (" + Num(length) + " characters; at most 32767)";
}
// Names table, field and record so a refused value can be found; e.g. a length of 9000 ends in
// "too long (9000 characters; at most 8191)".
std::string StringTooLong(std::string_view table, std::string_view field, int record, int64_t length) {
  return "Table '" + Text(table) + "': value of field '" + Text(field) + "' in record " + Num(record) +
         " is too long (" + Num(length) + " characters; at most 8191)";
}
// The byte count is int64_t, so values past the int range print in full.
std::string BlobTooLong(std::string_view table, std::string_view field, int record, int64_t bytes) {
  return "Table '" + Text(table) + "': value of field '" + Text(field) + "' in record " + Num(record) +
         " is too large (" + Num(bytes) + " bytes; at most 1073741823)";
}
std::string BadFieldText(std::string_view table, std::string_view field) {
  return "Table '" + Text(table) + "': field '" + Text(field) +
         "' has a name, qualifier, default or extra text holding '~' or a separator byte";
}
std::string BadQualifier(std::string_view table, std::string_view field) {
  return "Table '" + Text(table) + "': qualifier of field '" + Text(field) + "' holds '.' or a blank";
}
std::string ShortStringSize(std::string_view table, std::string_view field, int size) {
  return "Table '" + Text(table) + "': short string field '" + Text(field) + "' has size " + Num(size) +
         ", which no type letter describes";
}
std::string RecordsWithoutFields(std::string_view table) {
  return "Table '" + Text(table) + "' has records but no fields";
}
std::string CannotCreateFile(std::string_view file, std::string_view reason) {
  return "Cannot create file \"" + Text(file) + "\": " + Text(reason);
}
std::string CannotWriteFile(std::string_view file, std::string_view reason) {
  return "Cannot write file \"" + Text(file) + "\": " + Text(reason);
}
// The message tells the user that the other program's version of the file was kept.
std::string FileReplaced(std::string_view file) {
  return "Cannot write file \"" + Text(file) +
         "\": another program has replaced it since it was read or last saved here; it was left as the other "
         "program wrote it";
}

std::string InvalidIdentifier(std::string_view text) { return "Parameter " + Text(text) + " is not valid identifier"; }
std::string UnsupportedFunction(std::string_view name) { return "Unsupported function " + Text(name) + " in query"; }
std::string AggregateSymbol(std::string_view symbol) {
  return "Symbol " + Text(symbol) + " is not supported in aggregate function argument";
}
// position is printed as given, in parentheses after the quoted pattern.
std::string InvalidMask(std::string_view pattern, int position) {
  return "'" + Text(pattern) + "' is an invalid mask at (" + Num(position) + ")";
}

std::string FieldReadOnly(std::string_view displayName) { return "Field '" + Text(displayName) + "' is read only!"; }
std::string BufferTooLarge(int bytes) { return "Record buffer is too large (" + Num(bytes) + " bytes; at most 65535)"; }
std::string ErrorOpeningFile(std::string_view name) { return "Error opening file " + Text(name); }

std::string FilterFieldNotFound(std::string_view name) { return "Field " + Text(name) + " is not found"; }
std::string FilterStarEqual(std::string_view field) {
  return "Operator *= is not supported in filter conditions (field " + Text(field) + ")";
}
std::string FilterLikeField(std::string_view field) {
  return "LIKE needs a constant pattern, but " + Text(field) + " is a field";
}
std::string FilterLikeKeyword(std::string_view word) {
  return "LIKE needs a quoted pattern or a number, not " + Text(word);
}

// The hall server messages quote every table, server, lock or reason through Text, like the file
// messages above.
std::string ChangedByAnotherStation(std::string_view table) {
  return "Another station changed table \"" + Text(table) + "\" since this one read it; nothing was saved";
}
std::string IdentityTaken(std::string_view table, std::string_view id) {
  return "Table \"" + Text(table) + "\" already has a record with identity " + Text(id);
}
std::string ServerUnreachable(std::string_view server, std::string_view reason) {
  return "Cannot reach the hall server " + Text(server) + ": " + Text(reason);
}
std::string ServerFailed(std::string_view what, std::string_view reason) {
  return "The hall server could not " + Text(what) + ": " + Text(reason);
}
std::string NoServerTable(std::string_view table) { return "The hall has no table \"" + Text(table) + "\""; }
std::string NoServerTemplate(std::string_view name) { return "The hall has no template \"" + Text(name) + "\""; }
// found is the table whose presence shows the database already holds a hall.
std::string HallExists(std::string_view database, std::string_view found) {
  return "Database \"" + Text(database) + "\" already holds a hall (it has table \"" + Text(found) +
         "\"); nothing was changed";
}
std::string ServerValueRefused(std::string_view table, std::string_view field, int record, std::string_view why) {
  return "Table \"" + Text(table) + "\", field '" + Text(field) + "', record " + Num(record) +
         ": the server cannot hold " + Text(why);
}
std::string BadServerParam(std::string_view server) {
  return "Server=" + Text(server) + " is not a host, host:port or the absolute path of a socket";
}
std::string ServerFieldsDiffer(std::string_view table) {
  return "The fields of table \"" + Text(table) + "\" differ from the hall's; nothing was saved";
}
std::string ReservedFieldName(std::string_view table, std::string_view field) {
  return "Table \"" + Text(table) + "\" has a field named \"" + Text(field) + "\", a name the hall keeps for itself";
}
std::string HallConfLine(std::string_view file, int line, std::string_view expected) {
  return Text(file) + ": line " + Num(line) + " must start with \"" + Text(expected) + "\"";
}
std::string HallConfExtraLine(std::string_view file, int line) {
  return Text(file) + ": line " + Num(line) +
         " is more than the four lines Server=, DatabaseName=, UserName=, Password=";
}
std::string BadTableCopy(std::string_view table) {
  return "The local copy of table \"" + Text(table) + "\" is damaged";
}
std::string LockLost(std::string_view lock) {
  return "The lock \"" + Text(lock) + "\" was lost with the connection to the hall server; nothing was saved";
}
}  // namespace DunorConst

namespace DBConst {

// Each puts the value where the matching DBConst pattern in DunorConst.h has %s.
std::string FieldNotFound(std::string_view name) { return "Field '" + Text(name) + "' not found"; }
std::string InvalidInteger(std::string_view text) { return "'" + Text(text) + "' is not a valid integer value"; }
std::string InvalidFloat(std::string_view text) { return "'" + Text(text) + "' is not a valid floating point value"; }
std::string InvalidDate(std::string_view text) { return "'" + Text(text) + "' is not a valid date"; }
std::string InvalidTime(std::string_view text) { return "'" + Text(text) + "' is not a valid time"; }
std::string InvalidDateTime(std::string_view text) { return "'" + Text(text) + "' is not a valid date and time"; }
std::string InvalidBoolean(std::string_view text) { return "'" + Text(text) + "' is not a valid boolean value"; }

}  // namespace DBConst
