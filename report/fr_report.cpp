/*
 * Holds one loaded template and one prepared report, each behind a unique_ptr. Loading and
 * preparation build the new object completely before replacing the old one, and a new load
 * discards the prepared report. PrepareReport matches data-set names in templates to the added
 * data sets. The data sets are held as QPointers and compared without regard to case. Printing
 * parses the page list, expands copies into a page sequence and sends it to the template's named
 * queue, the default printer or a new PDF under print/. Memo and picture views are raw pointers
 * into objects of the template's first page.
 */
#include "fr_report.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTemporaryFile>

#include "layout.h"
#include "page_list.h"
#include "paint_render.h"
#include "prepared.h"
#include "printer_job.h"
#include "report_messages.h"
#include "template_model.h"
#include "template_reader.h"
#include "text_render.h"

using report::ReportError;
namespace msg = report::msg;

namespace {

constexpr int kMaxCopies = 999;

// QString comparison folds case beyond ASCII, so Cyrillic names also match in either case.
bool SameName(const std::string& a, const std::string& b) {
  return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) == 0;
}

std::string Utf8(const QString& s) { return s.toStdString(); }

// A new file name in `dir`: never overwrites an earlier printout.
QString NewPdfPath(const QDir& dir, const std::string& templateName) {
  // completeBaseName drops only the last suffix: "check.frf" gives "check".
  QString base = QFileInfo(QString::fromStdString(templateName)).completeBaseName();
  if (base.isEmpty()) base = "report";
  QString stem = base + "-" + QDateTime::currentDateTime().toString("yyyyMMdd-HHmmss");
  QString path = dir.absoluteFilePath(stem + ".pdf");
  // The stem carries the time to the second; a second printout within the same second gets "-2",
  // then "-3", and so on.
  for (int n = 2; QFileInfo::exists(path); ++n) path = dir.absoluteFilePath(stem + "-" + QString::number(n) + ".pdf");
  return path;
}

// Paints the pages for the printer into a print file and hands that to the
// printer's queue, as Qt's print engine would, but learns whether the
// printer took and printed the job.
report::PrintResult PrintOnPrinter(const QPrinterInfo& info, const report::PreparedReport& prepared,
                                   const std::vector<int>& sequence, const std::string& docName) {
  report::PrintResult result;
  result.printerName = Utf8(info.printerName());
  // Not a ".pdf" name: that would make the printer a plain PDF writer,
  // without the printer's page sizes.
  QTemporaryFile file(QDir::temp().absoluteFilePath("garc-print-XXXXXX.prn"));
  if (!file.open())
    throw ReportError(msg::PrinterFailed(result.printerName, msg::CannotWriteFile(Utf8(file.fileTemplate()))));
  // Painting into this printer writes the print file that is then queued by hand below.
  QPrinter printer(info, QPrinter::HighResolution);
  printer.setDocName(QString::fromStdString(docName));
  printer.setFullPage(true);
  printer.setCopyCount(1);  // copies are in the sequence, in the order asked for
  printer.setOutputFileName(file.fileName());
  // Both results are checked, since painting can report success while the printer has entered its
  // error state.
  if (!report::PaintPages(printer, prepared, sequence) || printer.printerState() == QPrinter::Error)
    throw ReportError(msg::PrinterFailed(result.printerName, msg::CannotWriteFile(Utf8(file.fileName()))));
  // The queue is the name without an instance ("kassa/roll").
  const std::string queue = result.printerName.substr(0, result.printerName.find('/'));
  // The page size key of the layout goes along as the media option; a non-empty answer is the
  // printer's reason for failing.
  const std::string why =
      report::SendToPrinter(queue, QFile::encodeName(file.fileName()).toStdString(), docName,
                            {{"media", Utf8(printer.pageLayout().pageSize().key())}}, report::kPrinterPatience);
  if (!why.empty()) throw ReportError(msg::PrinterFailed(result.printerName, why));
  result.printed = true;
  result.message = msg::PrintedOn(result.printerName);
  return result;
}

}  // namespace

const std::string& TfrMemoView::Name() const { return object_->name; }

const std::string& TfrMemoView::Memo() const { return object_->memo; }

// The literal template is built from a copy before `text` is moved into memo; swapping these two
// lines would leave the template empty.
void TfrMemoView::SetMemo(std::string text) {
  object_->text = report::TextTemplate::Literal(text);
  object_->memo = std::move(text);
}

const std::string& TfrPictureView::Name() const { return object_->name; }

void TfrPictureView::SetPicture(report::Picture picture) {
  object_->picture = std::make_shared<const report::Picture>(std::move(picture));
}

TfrReport::TfrReport() = default;
TfrReport::~TfrReport() = default;

void TfrReport::LoadFromFile(const std::string& fileName) {
  QString name = QString::fromStdString(fileName);
  QFileInfo info(name);
  // Checking existence first gives a missing file TemplateNotFound with its absolute path, rather
  // than the generic unreadable error.
  if (!info.exists() || info.isDir()) throw ReportError(msg::TemplateNotFound(fileName, Utf8(info.absoluteFilePath())));
  QFile file(name);
  if (!file.open(QIODevice::ReadOnly)) throw ReportError(msg::TemplateUnreadable(fileName, Utf8(file.errorString())));
  // Read one byte past the limit so that an over-long file is refused as such.
  QByteArray data = file.read(report::kMaxTemplateBytes + 1);
  if (file.error() != QFileDevice::NoError)
    throw ReportError(msg::TemplateUnreadable(fileName, Utf8(file.errorString())));
  LoadFromText(std::string_view(data.constData(), static_cast<size_t>(data.size())), fileName);
}

void TfrReport::LoadFromText(std::string_view text, const std::string& name) {
  QByteArray data(text.data(), static_cast<qsizetype>(text.size()));
  // ReadTemplate runs before template_ is touched, so a throw keeps the previous template. The
  // prepared report is discarded because it was laid out from the template being replaced.
  auto loaded = std::make_unique<report::ReportTemplate>(report::ReadTemplate(data, name));
  template_ = std::move(loaded);
  prepared_.reset();
}

std::string TfrReport::TemplateName() const { return template_ ? template_->name : std::string(); }

std::optional<TfrMemoView> TfrReport::FindObjectIfAny(const std::string& name) {
  if (report::MemoObject* object = ObjectIfAny(name)) return TfrMemoView(object);
  return std::nullopt;
}

TfrMemoView TfrReport::FindObject(const std::string& name) { return TfrMemoView(&Object(name)); }

TfrPictureView TfrReport::FindPicture(const std::string& name) {
  report::MemoObject& object = Object(name);
  if (object.kind != report::ObjectKind::Picture) throw ReportError(msg::NotAPicture(template_->name, object.name));
  return TfrPictureView(&object);
}

// Only the first page is searched, in band order. Unnamed objects never match, and with duplicate
// names the first one wins.
report::MemoObject* TfrReport::ObjectIfAny(const std::string& name) {
  if (!template_) throw ReportError(msg::NoTemplate());
  for (report::Band& band : template_->pages.front().bands)
    for (report::MemoObject& object : band.objects)
      if (!object.name.empty() && SameName(object.name, name)) return &object;
  return nullptr;
}

report::MemoObject& TfrReport::Object(const std::string& name) {
  if (report::MemoObject* object = ObjectIfAny(name)) return *object;
  throw ReportError(msg::ObjectNotFound(template_->name, name));
}

void TfrReport::AddDataSet(TfrDBDataSet& dataSet) {
  for (const QPointer<TfrDBDataSet>& d : dataSets_)
    if (d == &dataSet) return;
  dataSets_.emplace_back(&dataSet);
}

void TfrReport::RemoveDataSet(TfrDBDataSet& dataSet) {
  // Also prunes entries whose data set has been destroyed.
  std::erase_if(dataSets_, [&](const QPointer<TfrDBDataSet>& d) { return d.isNull() || d == &dataSet; });
}

void TfrReport::PrepareReport() {
  if (!template_) throw ReportError(msg::NoTemplate());
  auto resolve = [this](const std::string& name) -> report::RowSource& {
    for (const QPointer<TfrDBDataSet>& d : dataSets_) {
      // The first live data set with a matching name decides; if it has no source this throws
      // instead of trying later ones.
      if (d.isNull() || !SameName(d->Name(), name)) continue;
      if (!d->DataSource()) throw ReportError(msg::DataSetWithoutSource(d->Name()));
      return *d->DataSource();
    }
    throw ReportError(msg::DataSetNotFound(template_->name, name));
  };
  // Built fully before assignment, so a throw during Prepare keeps the previous prepared report.
  auto prepared = std::make_unique<report::PreparedReport>(report::Prepare(*template_, resolve));
  prepared_ = std::move(prepared);
}

int TfrReport::PageCount() const { return prepared_ ? static_cast<int>(prepared_->pages.size()) : 0; }

const report::PreparedReport& TfrReport::Prepared() const {
  if (!prepared_) throw ReportError(msg::NotPrepared());
  return *prepared_;
}

report::PrintResult TfrReport::PrintPreparedReport(const std::string& pages, int copies, bool collate) {
  const report::PreparedReport& prepared = Prepared();
  std::vector<int> selected = report::ParsePageList(pages, static_cast<int>(prepared.pages.size()));
  // The page list is parsed before copies are checked, so a bad list is reported first.
  if (copies < 1 || copies > kMaxCopies) throw ReportError(msg::BadCopies(copies));
  std::vector<int> sequence = report::PrintSequence(selected, copies, collate);

  const std::string docName = template_ ? template_->name : std::string();
  // PdfFile skips this block and goes straight to the PDF; a default destination without a default
  // printer also falls through.
  if (destination_ == report::PrintDestination::DefaultPrinterOrPdf) {
    if (template_ && !template_->printer.empty()) {
      // A named queue is where this printout belongs (the kitchen's
      // printer): never the default printer or a file in its stead.
      QPrinterInfo named = QPrinterInfo::printerInfo(QString::fromStdString(template_->printer));
      if (named.isNull()) throw ReportError(msg::PrinterNotFound(template_->printer, docName));
      return PrintOnPrinter(named, prepared, sequence, docName);
    }
    QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (!info.isNull()) return PrintOnPrinter(info, prepared, sequence, docName);
  }

  report::PrintResult result;
  QDir dir(QDir::current().absoluteFilePath("print"));
  // mkpath creates print/ and any missing parents and succeeds if it already exists.
  if (!dir.mkpath(".")) throw ReportError(msg::CannotCreateFolder(Utf8(dir.absolutePath())));
  QString path = NewPdfPath(dir, docName);
  WritePdf(path, sequence);
  result.pdfPath = Utf8(path);
  result.message = msg::SavedAsPdf(result.pdfPath);
  return result;
}

void TfrReport::ExportToPdf(const std::string& path) const {
  const report::PreparedReport& prepared = Prepared();
  std::vector<int> all;
  for (int i = 0; i < static_cast<int>(prepared.pages.size()); ++i) all.push_back(i);
  WritePdf(QString::fromStdString(path), all);
}

void TfrReport::WritePdf(const QString& path, const std::vector<int>& sequence) const {
  bool ok = false;
  {
    QPdfWriter writer(path);
    writer.setCreator("garc");
    writer.setTitle(QFileInfo(QString::fromStdString(template_ ? template_->name : std::string())).completeBaseName());
    // Both callers have already called Prepared(), so it cannot throw NotPrepared here.
    ok = report::PaintPages(writer, Prepared(), sequence);
  }  // the writer finishes the file when it goes
  // The size check runs after the writer is gone, when the file is complete. A zero-length file is
  // removed so that no empty printout is left behind.
  if (!ok || QFileInfo(path).size() == 0) {
    if (QFileInfo::exists(path) && QFileInfo(path).size() == 0) QFile::remove(path);
    throw ReportError(msg::CannotWriteFile(Utf8(QFileInfo(path).absoluteFilePath())));
  }
}

std::string TfrReport::ExportToText() const { return report::RenderText(Prepared()); }
