/*
 * Turns a report template into prepared pages. For each template page a Composer walks the bands
 * and evaluates each object's text through its own EvalContext callbacks. It grows stretching
 * objects to the measured height of their text and appends the placed items to the shared
 * PreparedReport. Composer keeps a running vertical position y_ in millimetres. StartPage and
 * EndPage bracket every output page, and PlaceFlowing decides page breaks against the space left
 * above the footers.
 */
#include "layout.h"

#include <QFontMetricsF>
#include <QImage>
#include <algorithm>

#include "report_error.h"
#include "report_messages.h"

namespace report {

namespace {

constexpr double kMmPerInch = 25.4;
constexpr int kMeasureDpi = 600;  // fine enough that rounding to pixels does not show

// A 1×1 image used only as the paint device for font metrics. The function-local static is built
// once, on first use.
const QImage& MeasureDevice() {
  static const QImage image = [] {
    QImage im(1, 1, QImage::Format_ARGB32);
    // Dots per metre from dots per inch: 600 / 25.4 × 1000 ≈ 23622.05, rounded by the added 0.5
    // and truncation to 23622.
    int dpm = static_cast<int>(kMeasureDpi / kMmPerInch * 1000 + 0.5);
    im.setDotsPerMeterX(dpm);
    im.setDotsPerMeterY(dpm);
    return im;
  }();
  return image;
}

// Lays out one template page; pages go into `out`, numbered on from it.
class Composer : public EvalContext {
 public:
  // Footer heights are summed once here, and FlowBottom reserves that space on every page. Footers
  // never stretch, so the sum stays exact.
  Composer(const Page& page, const DataSetResolver& resolve, PreparedReport& out)
      : page_(page), resolve_(resolve), out_(out) {
    for (const Band& b : page_.bands)
      if (b.kind == BandKind::PageFooter) footerHeight_ += b.height;
  }

  // Each master data band runs once per row of its data set. A DataHeader band is placed where it
  // stands in the band order.
  void Run() {
    StartPage(true);
    for (const Band& b : page_.bands) {
      if (b.kind == BandKind::DataHeader) PlaceFlowing(b);
      if (b.kind != BandKind::MasterData) continue;
      RowSource& rows = resolve_(b.dataSet);
      // LINE# restarts at 1 for each master band, counting the rows placed so far.
      line_ = 0;
      for (rows.First(); !rows.Eof(); rows.Next()) {
        ++line_;
        PlaceFlowing(b);
      }
    }
    for (const Band& b : page_.bands)
      if (b.kind == BandKind::Summary) PlaceFlowing(b);
    EndPage();
  }

  // After a data band's loop the data set is at Eof, so a summary referring to its fields gets
  // empty text rather than an error. A field missing from the set throws.
  std::string FieldText(const std::string& dataSet, const std::string& field) override {
    RowSource& rows = resolve_(dataSet);
    if (rows.Eof()) return std::string();
    std::optional<std::string> text = rows.FieldText(field);
    if (!text) throw ReportError(msg::FieldNotFound(dataSet, field));
    return *text;
  }
  // The count of pages in the shared report, so numbering continues across template pages. The
  // current page is already pushed when bands are evaluated.
  int PageNumber() const override { return static_cast<int>(out_.pages.size()); }
  int LineNumber() const override { return line_; }

 private:
  struct Instance {
    double height = 0;
    std::vector<PreparedItem> items;  // relative to the band
  };

  // Builds the band's items in band-relative coordinates. Example: band height 10, an object of
  // height 5 measured to 8 gives a band of 13.
  Instance Evaluate(const Band& band) {
    Instance inst;
    inst.height = band.height;
    for (const MemoObject& m : band.objects) {
      PreparedItem item;
      item.left = m.left;
      item.top = m.top;
      item.width = m.width;
      item.height = m.height;
      item.text = QString::fromStdString(m.text.Evaluate(*this));
      item.font = m.font;
      item.align = m.align;
      item.wordWrap = m.wordWrap;
      item.frame = m.frame;
      item.picture = m.picture;
      // Page footers are excluded from stretching because their height is reserved in advance by
      // footerHeight_.
      if (m.stretch && band.kind != BandKind::PageFooter)
        item.height = std::max(item.height, MeasureTextHeight(item.text, m.font, m.width, m.wordWrap));
      // The band grows by what the object grew, keeping the space below it.
      inst.height = std::max(inst.height, band.height + (item.height - m.height));
      inst.items.push_back(std::move(item));
    }
    return inst;
  }

  // Moves the items into the current page, shifting them by the left margin and by y. The
  // instance's items are left moved-from and must not be placed again.
  void Put(Instance& inst, double y) {
    PreparedPage& p = out_.pages.back();
    for (PreparedItem& item : inst.items) {
      item.left += page_.marginLeft;
      item.top += y;
      p.items.push_back(std::move(item));
    }
  }

  void PlaceFixed(const Band& band) {
    Instance inst = Evaluate(band);
    Put(inst, y_);
    y_ += inst.height;
  }

  // Evaluated again after a page break, so that PAGE# is the new page's.
  void PlaceFlowing(const Band& band) {
    Instance inst = Evaluate(band);
    // Breaks only when the band would cross FlowBottom and something already sits below the
    // headers. A band taller than a whole page is placed on a fresh page instead of breaking
    // forever.
    if (!page_.IsRoll() && y_ + inst.height > FlowBottom() && y_ > contentTop_) {
      EndPage();
      StartPage(false);
      inst = Evaluate(band);
    }
    Put(inst, y_);
    y_ += inst.height;
  }

  // The lowest y that flowing bands may reach: page height minus bottom margin minus the reserved
  // footers.
  double FlowBottom() const { return page_.height - page_.marginBottom - footerHeight_; }

  // Pushes the page before placing any band, so PAGE# evaluated in the title or headers already
  // counts it.
  void StartPage(bool first) {
    out_.pages.push_back(PreparedPage{page_.width, page_.height, {}});
    y_ = page_.marginTop;
    if (first)
      for (const Band& b : page_.bands)
        if (b.kind == BandKind::Title) PlaceFixed(b);
    for (const Band& b : page_.bands)
      if (b.kind == BandKind::PageHeader) PlaceFixed(b);
    // Marks where flowing content begins; PlaceFlowing uses it to tell an empty page from a filled
    // one.
    contentTop_ = y_;
  }

  // On a fixed page, footers are pushed down so they end exactly at the bottom margin.
  void EndPage() {
    if (!page_.IsRoll()) y_ = FlowBottom();
    for (const Band& b : page_.bands)
      if (b.kind == BandKind::PageFooter) PlaceFixed(b);
    // A roll page's length is where its footers end plus the bottom margin.
    if (page_.IsRoll()) out_.pages.back().height = y_ + page_.marginBottom;
  }

  const Page& page_;
  const DataSetResolver& resolve_;
  PreparedReport& out_;
  double footerHeight_ = 0;
  double y_ = 0;
  double contentTop_ = 0;
  int line_ = 0;  // keeps the last data band's count for the summary
};

}  // namespace

QFont MakeFont(const FontStyle& style) {
  QFont f(QString::fromStdString(style.family));
  f.setPointSizeF(style.size);
  f.setBold(style.bold);
  f.setItalic(style.italic);
  return f;
}

// Measures at 600 dpi with the real font and converts back to millimetres. Example: a width of 50
// mm becomes about 1181 px.
double MeasureTextHeight(const QString& text, const FontStyle& font, double width, bool wordWrap) {
  const QImage& device = MeasureDevice();
  QFontMetricsF fm(MakeFont(font), &device);
  double pxPerMm = kMeasureDpi / kMmPerInch;
  int flags = Qt::AlignLeft | Qt::AlignTop | (wordWrap ? Qt::TextWordWrap : 0);
  // The 1e7 px height leaves the box effectively unbounded. Empty text is measured as one space,
  // so an empty stretching object keeps one line's height.
  QRectF r = fm.boundingRect(QRectF(0, 0, width * pxPerMm, 1e7), flags, text.isEmpty() ? " " : text);
  return r.height() / pxPerMm;
}

PreparedReport Prepare(const ReportTemplate& tmpl, const DataSetResolver& resolve) {
  PreparedReport out;
  // One Composer per template page, all appending to the same report, in template order.
  for (const Page& page : tmpl.pages) Composer(page, resolve, out).Run();
  return out;
}

}  // namespace report
