// Every user-facing text of the report library, in one place. All strings are
// UTF-8; names and paths are quoted in «».
#pragma once

#include <string>

namespace report::msg {

// Loading a template.
std::string TemplateNotFound(const std::string& name, const std::string& absolutePath);
std::string TemplateUnreadable(const std::string& name, const std::string& reason);
std::string TemplateBroken(const std::string& name, const std::string& detail);

// Using a report.
std::string NoTemplate();
std::string ObjectNotFound(const std::string& templateName, const std::string& objectName);
std::string NotAPicture(const std::string& templateName, const std::string& objectName);
std::string DataSetNotFound(const std::string& templateName, const std::string& dataSetName);
std::string DataSetWithoutSource(const std::string& dataSetName);
std::string FieldNotFound(const std::string& dataSetName, const std::string& fieldName);
std::string NotPrepared();

// Printing and exporting.
std::string BadPageList(const std::string& pages);
std::string NoPagesSelected(const std::string& pages, int pageCount);
std::string BadCopies(int copies);
std::string CannotCreateFolder(const std::string& path);
std::string CannotWriteFile(const std::string& path);
std::string PrinterFailed(const std::string& printerName, const std::string& reason);
// The print queue a template names does not exist.
std::string PrinterNotFound(const std::string& queue, const std::string& templateName);
std::string PrintedOn(const std::string& printerName);
std::string SavedAsPdf(const std::string& path);
// Reasons for PrinterFailed.
std::string PrinterNotAccepting();
std::string PrinterGone();
std::string PrintServerDown();
std::string JobNotPrinted(const std::string& printerMessage);

// Details of TemplateBroken: where in the file and what is wrong.
namespace detail {
std::string NotJson(const std::string& parserError, long long offset);
std::string TooLarge(long long bytes, long long limit);
std::string NotAnObject(const std::string& where);
std::string BadFormatTag();
std::string BadVersion(int version);
std::string NoPages();
std::string TooMany(const std::string& where, const std::string& what, int limit);
std::string MissingKey(const std::string& where, const std::string& key);
std::string BadNumber(const std::string& where, const std::string& key, double min, double max);
// What a value must be, for WrongType.
extern const char* const kAString;
extern const char* const kAName;
extern const char* const kAList;
extern const char* const kAnObject;
extern const char* const kABool;
std::string WrongType(const std::string& where, const std::string& key, const char* expected);
std::string TextTooLong(const std::string& where, const std::string& key, long long limit);
std::string BadChoice(const std::string& where, const std::string& key, const std::string& value);
std::string UnknownKey(const std::string& where, const std::string& key);
std::string NoRoomOnPage(const std::string& where);
std::string DuplicateName(const std::string& where, const std::string& name);
std::string DataBandWithoutSet(const std::string& where);
std::string BadExpression(const std::string& where, const std::string& text, const std::string& why);
std::string UnclosedBracket();
std::string EmptyExpression();
std::string UnknownExpression(const std::string& expression);
std::string PageWhere(int page);
std::string BandWhere(int page, int band);
std::string ObjectWhere(int page, int band, int object);
}  // namespace detail

}  // namespace report::msg
