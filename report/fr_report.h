// TfrReport: a report template loaded from a file, filled in by name,
// prepared over its data sets and sent to paper, PDF or text.
//
//   TfrReport fRep;
//   fRep.AddDataSet(frZal);
//   fRep.LoadFromFile("check.frf");
//   fRep.FindObject("stol").SetMemo("12");
//   fRep.PrepareReport();
//   report::PrintResult r = fRep.PrintPreparedReport("1", 2);
//   // r.message: "Отчёт отправлен на принтер «…»" or "… сохранён в файл «…/print/…pdf»"
//
// Every failure throws report::ReportError (report_error.h) with a Russian
// UTF-8 text, and leaves the report as it was: a failed load keeps the
// previous template, a failed preparation the previous prepared report.
// The report touches no table: its data sets are only read. Needs a
// QGuiApplication (fonts). Not thread-safe; use it from the GUI thread.
#pragma once

#include <QPointer>
#include <QString>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fr_dataset.h"
#include "picture.h"
#include "report_error.h"

namespace report {
struct MemoObject;
struct ReportTemplate;
struct PreparedReport;

enum class PrintDestination {
  DefaultPrinterOrPdf,  // the system's default printer; a PDF in print/ when there is none
  PdfFile,              // always a PDF in print/ (tests, machines without a printer)
};

struct PrintResult {
  bool printed = false;     // true: sent to a printer; false: written as a PDF
  std::string printerName;  // when printed
  std::string pdfPath;      // absolute, when written as a PDF
  std::string message;      // one line for the user saying where the printout went
};
}  // namespace report

// A text or picture object of the loaded template. A handle: valid until the
// next load. For a picture, the text is what stands in its place in plain
// text and where the program set no drawing.
class TfrMemoView {
 public:
  const std::string& Name() const;
  // The object's text as it stands, UTF-8.
  const std::string& Memo() const;
  // Replaces the whole text. The new text is printed as it is: square
  // brackets in it are not expressions.
  void SetMemo(std::string text);
  void SetMemo(const QString& text) { SetMemo(text.toStdString()); }
  void SetMemo(const char* text) { SetMemo(std::string(text)); }

 private:
  friend class TfrReport;
  explicit TfrMemoView(report::MemoObject* object) : object_(object) {}
  report::MemoObject* object_;
};

// A picture object of the loaded template (picture.h). A handle: valid until
// the next load.
class TfrPictureView {
 public:
  const std::string& Name() const;
  // What PrepareReport gives the prepared pages from now on; the prepared
  // pages keep the drawing they were prepared with, so `picture` and what
  // it refers to must live as long as those pages are printed or shown.
  void SetPicture(report::Picture picture);

 private:
  friend class TfrReport;
  explicit TfrPictureView(report::MemoObject* object) : object_(object) {}
  report::MemoObject* object_;
};

class TfrReport {
 public:
  TfrReport();
  ~TfrReport();
  TfrReport(const TfrReport&) = delete;
  TfrReport& operator=(const TfrReport&) = delete;

  // Loads a template file, relative names from the working folder. Discards
  // the prepared report. Throws when the file is missing (TemplateNotFound),
  // unreadable or broken (TemplateBroken, naming the place at fault).
  void LoadFromFile(const std::string& fileName);
  // The same from text already in memory; `name` is used in messages.
  void LoadFromText(std::string_view text, const std::string& name);
  bool IsLoaded() const { return template_ != nullptr; }
  // The name the template was loaded under, empty before the first load.
  std::string TemplateName() const;

  // The text object called `name` (compared without regard to case) on the
  // first page of the template. Throws ObjectNotFound, or NoTemplate.
  TfrMemoView FindObject(const std::string& name);
  // The same for an object a template may leave out (older templates):
  // nothing when there is none. Throws NoTemplate.
  std::optional<TfrMemoView> FindObjectIfAny(const std::string& name);
  // The picture object called `name`, likewise. Throws ObjectNotFound,
  // NotAPicture (a text object of that name), or NoTemplate.
  TfrPictureView FindPicture(const std::string& name);

  // Data sets the template's bands and fields may name. Not owned; a data
  // set destroyed later is forgotten. Adding one twice is harmless.
  void AddDataSet(TfrDBDataSet& dataSet);
  void RemoveDataSet(TfrDBDataSet& dataSet);

  // Lays the template out over the data sets' rows (layout.h). Throws
  // NoTemplate, DataSetNotFound, DataSetWithoutSource, FieldNotFound.
  void PrepareReport();
  bool IsPrepared() const { return prepared_ != nullptr; }
  int PageCount() const;

  // Prints pages (a list such as "1" or "1,3-5"; empty for all) of the
  // prepared report, `copies` times each (1 to 999), and returns where the
  // printout went. On the default printer it returns once the printer has
  // printed the job (or still has it queued after report::kPrinterPatience,
  // printer_job.h); a printer that refuses the job or fails on it throws
  // PrinterFailed with the reason, and the job will not print later. A
  // template that names its print queue ("printer") prints there instead of
  // on the default printer; a queue the system does not know throws
  // PrinterNotFound naming it, and nothing is printed or written.
  // Without a default printer, or with PdfFile, it writes one new PDF into
  // print/ under the working folder, named after the template and the time,
  // holding the pages in the order they would go to paper.
  // Throws NotPrepared, BadPageList, NoPagesSelected, BadCopies,
  // CannotCreateFolder, CannotWriteFile, PrinterFailed.
  report::PrintResult PrintPreparedReport(const std::string& pages, int copies, bool collate = false);

  void SetPrintDestination(report::PrintDestination destination) { destination_ = destination; }
  report::PrintDestination PrintDestinationSetting() const { return destination_; }

  // Every prepared page once. Throws NotPrepared, CannotWriteFile.
  void ExportToPdf(const std::string& path) const;
  // Every prepared page as plain text (text_render.h), UTF-8. Throws NotPrepared.
  std::string ExportToText() const;

  // The prepared pages, for a preview (paint_render.h). Throws NotPrepared.
  const report::PreparedReport& Prepared() const;

 private:
  // The named object on the first page; throws NoTemplate, ObjectNotFound.
  report::MemoObject& Object(const std::string& name);
  report::MemoObject* ObjectIfAny(const std::string& name);
  void WritePdf(const QString& path, const std::vector<int>& sequence) const;

  std::unique_ptr<report::ReportTemplate> template_;
  std::unique_ptr<report::PreparedReport> prepared_;
  std::vector<QPointer<TfrDBDataSet>> dataSets_;
  report::PrintDestination destination_ = report::PrintDestination::DefaultPrinterOrPdf;
};
