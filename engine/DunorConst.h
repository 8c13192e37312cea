// Every message text of the engine, in one place. Texts with %s and %d are
// printf patterns; use FormatMessage().
#pragma once

#include <string>

namespace DunorConst {

// Fixed texts are used as they are. Those with %s, %d or %lld are printf patterns whose arguments
// must match in order and type, which the format attribute on FormatMessage lets the compiler
// check.
inline constexpr const char* SRecordNotFound = "Record is not found";
inline constexpr const char* SRecordDeleted = "Record has been deleted";

inline constexpr const char* SBufferCorruption = "Buffer structure corruption!";
inline constexpr const char* SInvalidPassword = "Invalid password. Table cannot be open";
inline constexpr const char* SFieldSectionError = "Error in buffer structure (field description section)";
// Arguments: field name, then length, then record number. DunorConst::WrongFieldLength builds the
// same text without printf.
inline constexpr const char* SWrongFieldLength = "Field '%s' has wrong length %d in record %d";
inline constexpr const char* SWrongStringLength = "String field '%s' has wrong length %d in record %d";
inline constexpr const char* SWrongBlobLength = "BLOB field '%s' has wrong length %d in record %d";
inline constexpr const char* SUnexpectedEnd = "Unexpected end of buffer";
// The first %d is the count read, the second the count the buffer declared.
inline constexpr const char* SRecordCountMismatch =
    "Number of records read (%d) does not match declared record count (%d)";
inline constexpr const char* SStreamReadError = "Stream read error";

// Refusals of the writer: it never writes what its reader would refuse.
inline constexpr const char* SNotesTooLong = "Notes text is too long (%d characters; at most 32767)";
// Arguments: table, field, record number, length; the 8191 is fixed in the text.
inline constexpr const char* SStringTooLong =
    "Table '%s': value of field '%s' in record %d is too long (%d characters; at most 8191)";
// The byte count goes to %lld, so it must be passed as long long.
inline constexpr const char* SBlobTooLong =
    "Table '%s': value of field '%s' in record %d is too large (%lld bytes; at most 1073741823)";
inline constexpr const char* SBadFieldText =
    "Table '%s': field '%s' has a name, qualifier, default or extra text holding '~' or a separator byte";
inline constexpr const char* SBadQualifier = "Table '%s': qualifier of field '%s' holds '.' or a blank";
// %d is the size for which no type letter exists.
inline constexpr const char* SShortStringSize =
    "Table '%s': short string field '%s' has size %d, which no type letter describes";
inline constexpr const char* SRecordsWithoutFields = "Table '%s' has records but no fields";
// Two %s: the file name, then the reason.
inline constexpr const char* SCannotCreateFile = "Cannot create file \"%s\": %s";
inline constexpr const char* SCannotWriteFile = "Cannot write file \"%s\": %s";

// ---- Filter language and wildcard masks ----
// Lexer and parser.
inline constexpr const char* SUnmatchedQuote = "Unmatched quote";
inline constexpr const char* SInvalidWordSymbol = "Invalid symbol in parameter/identificator/reserved word";
// %s is the offending parameter text.
inline constexpr const char* SInvalidIdentifier = "Parameter %s is not valid identifier";
inline constexpr const char* SUnsupportedFunction = "Unsupported function %s in query";
inline constexpr const char* SAggregateSymbol = "Symbol %s is not supported in aggregate function argument";
inline constexpr const char* SUnmatchedParentheses = "Unmatched parentheses";
inline constexpr const char* SComparisonError = "Error in comparison expression";
// Masks; the pattern in SInvalidMask is given as UTF-8.
inline constexpr const char* SInvalidMask = "'%s' is an invalid mask at (%d)";
inline constexpr const char* SRangeCheckError = "Range check error";


// ---- Datasets and tables ----
inline constexpr const char* SNoRecords = "Number of records is equal to 0";
inline constexpr const char* SCalcOrBlobKey = "There are calc or BLOB fields in list of key fields";
inline constexpr const char* SNotEditMode = "Table is not in edit or insert mode";
inline constexpr const char* SCannotEditCalc = "Cannot edit CalcFields";
// %s is the field's display name.
inline constexpr const char* SFieldReadOnly = "Field '%s' is read only!";
inline constexpr const char* SClonesOpen = "Cloned tables are not closed before source dataset is closed!";
// %d is the buffer size in bytes.
inline constexpr const char* SBufferTooLarge = "Record buffer is too large (%d bytes; at most 65535)";
inline constexpr const char* SRecordReadOnly = "Read-only record cannot be changed";
inline constexpr const char* SReadOnlyAdd = "You have read only access, you can not add records!";
inline constexpr const char* SRecordReadOnlyDelete = "Read-only record cannot be deleted";
// These prefixes end in ": " so that the cause's own message can follow them.
inline constexpr const char* SErrorSaving = "Error saving record: ";
inline constexpr const char* SErrorSavingNew = "Error saving new record: ";
inline constexpr const char* SErrorDeleting = "Error deleting record: ";
inline constexpr const char* SKeyViolation = "Key violation";
inline constexpr const char* SErrorOpeningFile = "Error opening file %s";
inline constexpr const char* SCloneNotActive = "Cloned table is not active!";
inline constexpr const char* SNoLoadingStream = "Loading stream is not assigned";
inline constexpr const char* SNoFieldDefs = "Error creating table (no field descriptions)";
inline constexpr const char* SErrorOpeningTable = "Error opening table: ";
// Refresh is refused for a source whose clones are open and for a clone itself.
inline constexpr const char* SRefreshWithClones = "Cannot refresh a table while its clones are open";
inline constexpr const char* SRefreshClone = "Cannot refresh a cloned table; refresh its source instead";
inline constexpr const char* SEngineVersion = "DunorDB Engine v5.9";

// ---- Ranges and master-detail ----
inline constexpr const char* SRangeClosed = "Cannot do this operation on closed dataset";
inline constexpr const char* SMasterNotDunor = "Use only TDunorDataset descendants for master-detail relationship";

// ---- Database and session ----
inline constexpr const char* SPasswordTryAgain = "Password is invalid. Try again";

// ---- Record filters ----
inline constexpr const char* SFilterFieldNotFound = "Field %s is not found";
// Said when a filter compares two fields of different types.
inline constexpr const char* SFilterTypesNotEqual = "Types of compared fields are not equal";
// Refusals where the filter language defines no outcome.
inline constexpr const char* SFilterStarEqual = "Operator *= is not supported in filter conditions (field %s)";
// %s names the field that stands where a LIKE pattern belongs.
inline constexpr const char* SFilterLikeField = "LIKE needs a constant pattern, but %s is a field";
// %s is the word found where a quoted pattern or a number was expected.
inline constexpr const char* SFilterLikeKeyword = "LIKE needs a quoted pattern or a number, not %s";
}  // namespace DunorConst

// The dataset framework's own texts.
namespace DBConst {
// The framework's texts stand apart from the engine's own in DunorConst.
inline constexpr const char* SDataSetReadOnly = "Cannot modify a read-only dataset";
inline constexpr const char* SDataSetEmpty = "Cannot perform this operation on an empty dataset";
inline constexpr const char* SDataSetClosed = "Cannot perform this operation on a closed dataset";
// %s names the field; DBConst::FieldNotFound builds the same text.
inline constexpr const char* SFieldNotFound = "Field '%s' not found";
inline constexpr const char* SNotEditing = "Dataset not in edit or insert mode";
// Each %s is the text that failed to convert; the DBConst functions build the same texts with the
// value in place.
inline constexpr const char* SInvalidInteger = "'%s' is not a valid integer value";
inline constexpr const char* SInvalidFloat = "'%s' is not a valid floating point value";
inline constexpr const char* SInvalidDate = "'%s' is not a valid date";
inline constexpr const char* SInvalidTime = "'%s' is not a valid time";
inline constexpr const char* SInvalidDateTime = "'%s' is not a valid date and time";
inline constexpr const char* SInvalidBoolean = "'%s' is not a valid boolean value";
inline constexpr const char* SCircularDataLink = "Circular data link";
}  // namespace DBConst

// printf-style formatting into a std::string.
std::string FormatMessage(const char* pattern, ...) __attribute__((format(printf, 1, 2)));
