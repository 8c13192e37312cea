// Every message text of the engine, in one place. A text that names
// something is a function with typed parameters, so the compiler checks
// every use (texts in DunorConst.cpp); the others are constants.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace DunorConst {

inline constexpr const char* SRecordNotFound = "Record is not found";
inline constexpr const char* SRecordDeleted = "Record has been deleted";

inline constexpr const char* SBufferCorruption = "Buffer structure corruption!";
inline constexpr const char* SInvalidPassword = "Invalid password. Table cannot be open";
inline constexpr const char* SFieldSectionError = "Error in buffer structure (field description section)";
// An error image (kind "E") says why in its text, shown as it is; this when it has none.
inline constexpr const char* SEmptyErrorImage = "The file is an error image that gives no reason";
// The field's name (UTF-8), the offending length code or length, the 1-based record.
std::string WrongFieldLength(std::string_view field, int64_t code, int record);
std::string WrongStringLength(std::string_view field, int64_t length, int record);
std::string WrongBlobLength(std::string_view field, int64_t length, int record);
inline constexpr const char* SUnexpectedEnd = "Unexpected end of buffer";
std::string RecordCountMismatch(int read, int declared);
inline constexpr const char* SStreamReadError = "Stream read error";

// Refusals of the writer: it never writes what its reader would refuse.
// `table` is the file name, or "(memory)"; field names are UTF-8; records
// count from 1.
std::string NotesTooLong(int64_t length);
std::string StringTooLong(std::string_view table, std::string_view field, int record, int64_t length);
std::string BlobTooLong(std::string_view table, std::string_view field, int record, int64_t bytes);
std::string BadFieldText(std::string_view table, std::string_view field);
std::string BadQualifier(std::string_view table, std::string_view field);
std::string ShortStringSize(std::string_view table, std::string_view field, int size);
std::string RecordsWithoutFields(std::string_view table);
// The file, and the system's reason.
std::string CannotCreateFile(std::string_view file, std::string_view reason);
std::string CannotWriteFile(std::string_view file, std::string_view reason);
// A save refused because another program replaced the file since this one
// read it or last wrote it.
std::string FileReplaced(std::string_view file);

// ---- Filter language and wildcard masks ----
// Lexer and parser.
inline constexpr const char* SUnmatchedQuote = "Unmatched quote";
inline constexpr const char* SInvalidWordSymbol = "Invalid symbol in parameter/identificator/reserved word";
std::string InvalidIdentifier(std::string_view text);
std::string UnsupportedFunction(std::string_view name);
std::string AggregateSymbol(std::string_view symbol);
inline constexpr const char* SUnmatchedParentheses = "Unmatched parentheses";
inline constexpr const char* SComparisonError = "Error in comparison expression";
// Masks: the whole pattern (UTF-8) and the 1-based position.
std::string InvalidMask(std::string_view pattern, int position);
inline constexpr const char* SRangeCheckError = "Range check error";

// ---- Datasets and tables ----
inline constexpr const char* SNoRecords = "Number of records is equal to 0";
inline constexpr const char* SCalcOrBlobKey = "There are calc or BLOB fields in list of key fields";
inline constexpr const char* SNotEditMode = "Table is not in edit or insert mode";
inline constexpr const char* SCannotEditCalc = "Cannot edit CalcFields";
std::string FieldReadOnly(std::string_view displayName);
inline constexpr const char* SClonesOpen = "Cloned tables are not closed before source dataset is closed!";
std::string BufferTooLarge(int bytes);
inline constexpr const char* SRecordReadOnly = "Read-only record cannot be changed";
inline constexpr const char* SReadOnlyAdd = "You have read only access, you can not add records!";
inline constexpr const char* SRecordReadOnlyDelete = "Read-only record cannot be deleted";
inline constexpr const char* SErrorSaving = "Error saving record: ";
inline constexpr const char* SErrorSavingNew = "Error saving new record: ";
inline constexpr const char* SErrorDeleting = "Error deleting record: ";
inline constexpr const char* SKeyViolation = "Key violation";
std::string ErrorOpeningFile(std::string_view name);
inline constexpr const char* SCloneNotActive = "Cloned table is not active!";
inline constexpr const char* SNoLoadingStream = "Loading stream is not assigned";
inline constexpr const char* SNoFieldDefs = "Error creating table (no field descriptions)";
inline constexpr const char* SErrorOpeningTable = "Error opening table: ";
inline constexpr const char* SRefreshWithClones = "Cannot refresh a table while its clones are open";
inline constexpr const char* SRefreshClone = "Cannot refresh a cloned table; refresh its source instead";
inline constexpr const char* SEngineVersion = "DunorDB Engine v5.9";

// ---- Ranges and master-detail ----
inline constexpr const char* SRangeClosed = "Cannot do this operation on closed dataset";
inline constexpr const char* SMasterNotDunor = "Use only TDunorDataset descendants for master-detail relationship";

// ---- Database and session ----
inline constexpr const char* SPasswordTryAgain = "Password is invalid. Try again";

// ---- Record filters ----
std::string FilterFieldNotFound(std::string_view name);
inline constexpr const char* SFilterTypesNotEqual = "Types of compared fields are not equal";
// Refusals where the filter language defines no outcome.
std::string FilterStarEqual(std::string_view field);
std::string FilterLikeField(std::string_view field);
std::string FilterLikeKeyword(std::string_view word);

// ---- Tables on a hall server ----
// `table` is the server table (the file name without ".d"); texts are UTF-8.
std::string ChangedByAnotherStation(std::string_view table);
inline constexpr const char* SSaveOutcomeUnknown =
    "The connection to the hall server was lost while saving; whether the changes were saved is not known. "
    "They are kept, and the next save asks the server first";
inline constexpr const char* SSaveAcrossHalls = "Tables of different halls cannot be saved together";
inline constexpr const char* SNoServerDriver = "This program has no driver for a hall server";
inline constexpr const char* SIdentityNotInserting = "A record's identity can only be given while it is inserted";
std::string IdentityTaken(std::string_view table, std::string_view id);
std::string ServerUnreachable(std::string_view server, std::string_view reason);
std::string ServerFailed(std::string_view what, std::string_view reason);
std::string NoServerTable(std::string_view table);
std::string NoServerTemplate(std::string_view name);
std::string HallExists(std::string_view database, std::string_view found);
std::string ServerValueRefused(std::string_view table, std::string_view field, int record, std::string_view why);
std::string BadServerParam(std::string_view server);
std::string ServerFieldsDiffer(std::string_view table);
std::string ReservedFieldName(std::string_view table, std::string_view field);
std::string HallConfLine(std::string_view file, int line, std::string_view expected);
std::string HallConfExtraLine(std::string_view file, int line);
std::string BadTableCopy(std::string_view table);
std::string LockLost(std::string_view lock);
inline constexpr const char* SNotOnServer = "The table is not on a hall server";
}  // namespace DunorConst

// The dataset framework's own texts.
namespace DBConst {
inline constexpr const char* SDataSetReadOnly = "Cannot modify a read-only dataset";
inline constexpr const char* SDataSetEmpty = "Cannot perform this operation on an empty dataset";
inline constexpr const char* SDataSetClosed = "Cannot perform this operation on a closed dataset";
std::string FieldNotFound(std::string_view name);
inline constexpr const char* SNotEditing = "Dataset not in edit or insert mode";
// The text that does not convert (UTF-8).
std::string InvalidInteger(std::string_view text);
std::string InvalidFloat(std::string_view text);
std::string InvalidDate(std::string_view text);
std::string InvalidTime(std::string_view text);
std::string InvalidDateTime(std::string_view text);
std::string InvalidBoolean(std::string_view text);
inline constexpr const char* SCircularDataLink = "Circular data link";
}  // namespace DBConst
