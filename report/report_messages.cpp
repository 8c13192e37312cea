/*
 * Builds the user-facing Russian texts that go into ReportError and into print status messages.
 * Names and values are quoted by Q in guillemets. Location strings made by the detail functions
 * PageWhere, BandWhere and ObjectWhere are turned into a prefix by At. The detail namespace holds
 * the texts for template reading, which combine such a location with the key and what was expected
 * of it.
 */
#include "report_messages.h"

#include <cstdio>

namespace report::msg {

namespace {

// Wraps a name or value in guillemets, with no escaping of quotes inside it.
std::string Q(const std::string& s) { return "«" + s + "»"; }

// An empty location adds nothing, so such a message starts straight with its own text; otherwise
// the location is followed by a colon and a space.
std::string At(const std::string& where) { return where.empty() ? std::string() : where + ": "; }

// Formats with %g: 0.5 gives "0.5", 210 gives "210", and 1000000 gives "1e+06". The buffer of 32
// holds any double in this format.
std::string Mm(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

}  // namespace

std::string TemplateNotFound(const std::string& name, const std::string& absolutePath) {
  std::string s = "Шаблон отчёта " + Q(name) + " не найден";
  // The path is added only when it differs from the name as given, so a name that is already a
  // full path is not repeated.
  if (absolutePath != name) s += " (нет файла " + Q(absolutePath) + ")";
  return s;
}

std::string TemplateUnreadable(const std::string& name, const std::string& reason) {
  return "Не удалось прочитать шаблон отчёта " + Q(name) + ": " + reason;
}

std::string TemplateBroken(const std::string& name, const std::string& detail) {
  return "Шаблон отчёта " + Q(name) + " повреждён: " + detail;
}

std::string NoTemplate() { return "Шаблон отчёта не загружен"; }

std::string ObjectNotFound(const std::string& templateName, const std::string& objectName) {
  // The text refers to the first page, matching the lookup of named objects on the template's
  // first page.
  return "В шаблоне отчёта " + Q(templateName) + " на первой странице нет объекта " + Q(objectName);
}

std::string NotAPicture(const std::string& templateName, const std::string& objectName) {
  return "Объект " + Q(objectName) + " шаблона отчёта " + Q(templateName) + " — текст, а не рисунок";
}

std::string DataSetNotFound(const std::string& templateName, const std::string& dataSetName) {
  return "Шаблон отчёта " + Q(templateName) + " ссылается на набор данных " + Q(dataSetName) +
         ", которого нет в отчёте";
}

std::string DataSetWithoutSource(const std::string& dataSetName) {
  return "Набор данных " + Q(dataSetName) + " не связан с таблицей";
}

std::string FieldNotFound(const std::string& dataSetName, const std::string& fieldName) {
  return "В наборе данных " + Q(dataSetName) + " нет поля " + Q(fieldName);
}

std::string NotPrepared() { return "Отчёт не подготовлен"; }

std::string BadPageList(const std::string& pages) {
  // The quoted input is shown as typed, followed by an example of a valid list.
  return "Неверный список страниц " + Q(pages) + " (ожидается, например, «1» или «1,3-5»)";
}

std::string NoPagesSelected(const std::string& pages, int pageCount) {
  // Names the requested list and the total page count, so the user can see which numbers lie
  // beyond the end.
  return "В отчёте нет страниц " + Q(pages) + " (всего страниц: " + std::to_string(pageCount) + ")";
}

std::string BadCopies(int copies) {
  // Shows the rejected number together with a permitted range.
  return "Неверное число копий: " + std::to_string(copies) + " (должно быть от 1 до 999)";
}

std::string CannotCreateFolder(const std::string& path) { return "Не удалось создать папку " + Q(path); }

std::string CannotWriteFile(const std::string& path) { return "Не удалось записать файл " + Q(path); }

std::string PrinterFailed(const std::string& printerName, const std::string& reason) {
  return "Не удалось напечатать отчёт на принтере " + Q(printerName) + ": " + reason;
}

std::string PrinterNotFound(const std::string& queue, const std::string& templateName) {
  // The message ends by pointing to the template's "printer" key and saying that nothing was
  // printed.
  return "Принтер " + Q(queue) + ", указанный в шаблоне " + Q(templateName) +
         ", не найден в системе печати. Ничего не напечатано. Проверьте имя очереди печати (ключ \"printer\" "
         "шаблона) или подключите принтер.";
}

std::string PrintedOn(const std::string& printerName) { return "Отчёт отправлен на принтер " + Q(printerName); }

// Both facts, the printer not found and the file saved, are given in one sentence for the user.
std::string SavedAsPdf(const std::string& path) { return "Принтер не найден. Отчёт сохранён в файл " + Q(path); }

// The next three texts start in lower case because LastFailure returns them as the reason that
// follows a colon in PrinterFailed.
std::string PrinterNotAccepting() { return "принтер не принимает задания"; }

std::string PrinterGone() { return "принтера больше нет в системе печати"; }

std::string PrintServerDown() { return "сервер печати не отвечает"; }

std::string JobNotPrinted(const std::string& printerMessage) {
  // The printer's message is appended in parentheses only when it is not empty.
  return "задание не напечатано" + (printerMessage.empty() ? std::string() : " (" + printerMessage + ")");
}

namespace detail {

// These constants are passed as the `expected` argument of WrongType, completing its sentence with
// the required kind of value.
const char* const kAString = "строкой";
const char* const kAName = "непустой строкой не длиннее 100 знаков";
const char* const kAList = "списком";
const char* const kAnObject = "объектом";
const char* const kABool = "true или false";

std::string NotJson(const std::string& parserError, long long offset) {
  // Includes the parser's own error text and the byte offset where parsing stopped.
  return "это не JSON (" + parserError + ", байт " + std::to_string(offset) + ")";
}

std::string TooLarge(long long bytes, long long limit) {
  // Gives the file's size and the limit, both in bytes.
  return "файл слишком велик (" + std::to_string(bytes) + " байт, допустимо не более " + std::to_string(limit) + ")";
}

std::string NotAnObject(const std::string& where) { return At(where) + "ожидается объект JSON в фигурных скобках"; }

std::string BadFormatTag() { return "нет отметки формата \"format\": \"garc-report\""; }

std::string BadVersion(int version) {
  // The supported format version, 1, is written into the text itself.
  return "версия формата " + std::to_string(version) + " не поддерживается (ожидается 1)";
}

std::string NoPages() { return "нет ни одной страницы (\"pages\")"; }

std::string TooMany(const std::string& where, const std::string& what, int limit) {
  // The `what` argument must already be in a grammatical form that follows the word for "too
  // many".
  return At(where) + "слишком много " + what + " (допустимо не более " + std::to_string(limit) + ")";
}

std::string MissingKey(const std::string& where, const std::string& key) { return At(where) + "не задано " + Q(key); }

std::string BadNumber(const std::string& where, const std::string& key, double min, double max) {
  // Limits are written through Mm, so whole numbers show without a fractional part.
  return At(where) + "значение " + Q(key) + " должно быть числом от " + Mm(min) + " до " + Mm(max);
}

std::string WrongType(const std::string& where, const std::string& key, const char* expected) {
  return At(where) + "значение " + Q(key) + " должно быть " + expected;
}

std::string TextTooLong(const std::string& where, const std::string& key, long long limit) {
  return At(where) + "значение " + Q(key) + " длиннее " + std::to_string(limit) + " знаков";
}

std::string BadChoice(const std::string& where, const std::string& key, const std::string& value) {
  return At(where) + "недопустимое значение " + Q(key) + ": " + Q(value);
}

std::string UnknownKey(const std::string& where, const std::string& key) {
  return At(where) + "неизвестный ключ " + Q(key);
}

std::string NoRoomOnPage(const std::string& where) {
  // Used when the page's margins and fixed bands leave no height for content.
  return At(where) + "поля и постоянные полосы не оставляют места на странице";
}

std::string DuplicateName(const std::string& where, const std::string& name) {
  return At(where) + "имя объекта " + Q(name) + " встречается на странице дважды";
}

std::string DataBandWithoutSet(const std::string& where) {
  return At(where) + "у полосы данных не задан набор данных (\"dataSet\")";
}

std::string BadExpression(const std::string& where, const std::string& text, const std::string& why) {
  // Quotes the offending text and appends the reason, which may be one of the three expression
  // texts below.
  return At(where) + "ошибка в тексте " + Q(text) + ": " + why;
}

std::string UnclosedBracket() { return "не закрыта квадратная скобка"; }

std::string EmptyExpression() { return "пустое выражение в квадратных скобках"; }

std::string UnknownExpression(const std::string& expression) {
  // Lists the forms an expression in square brackets may take: a data set field, a quoted text,
  // PAGE# or LINE#.
  return "непонятное выражение [" + expression + "] (ожидается Набор.\"поле\", \"текст\", PAGE# или LINE#)";
}

std::string PageWhere(int page) { return "страница " + std::to_string(page); }

// Locations nest, each level extending the one above with a comma: page, then band, then object,
// each with its number.
std::string BandWhere(int page, int band) { return PageWhere(page) + ", полоса " + std::to_string(band); }

std::string ObjectWhere(int page, int band, int object) {
  return BandWhere(page, band) + ", объект " + std::to_string(object);
}

}  // namespace detail

}  // namespace report::msg
