/*
 * Turns a template file's bytes into a ReportTemplate and refuses the whole file at its first
 * flaw. Reader walks the JSON from the root through pages, bands and objects. Before each part it
 * sets where_, so that any Broken it throws names the page, band or object at fault. Small helpers
 * read each key with its type and range checked, and report errors against the current where_.
 * ReadTemplate runs one fresh Reader per call and turns a Broken into a ReportError carrying
 * TemplateBroken, so a failed read returns no partial model.
 */
#include "template_reader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <cmath>
#include <initializer_list>

#include "report_error.h"
#include "report_messages.h"

namespace report {

namespace {

// Caps on counts and sizes, so a large or hostile file cannot make the reader or the painter
// allocate or draw without bound. Each is checked before the matching list is walked.
constexpr int kMaxPages = 50;
constexpr int kMaxBands = 100;
constexpr int kMaxObjects = 500;
constexpr double kMaxLength = 5000;  // mm: far beyond any paper, small enough to paint
// Counted in QString units (UTF-16 code units), the unit that text.size() below measures.
constexpr qsizetype kMaxTextChars = 20000;

namespace d = msg::detail;

// Fails with a detail text; the caller wraps it into TemplateBroken.
struct Broken {
  // Only a detail text; the template's name is added once, in ReadTemplate.
  std::string detail;
};

class Reader {
 public:
  ReportTemplate Read(const QByteArray& data) {
    // The size is checked before parsing, so an oversized file is never handed to the JSON parser.
    if (data.size() > kMaxTemplateBytes) throw Broken{d::TooLarge(data.size(), kMaxTemplateBytes)};
    QJsonParseError err{};
    QJsonDocument doc = QJsonDocument::fromJson(data, &err);
    if (err.error != QJsonParseError::NoError) throw Broken{d::NotJson(err.errorString().toStdString(), err.offset)};
    // At the root where_ is still empty, so the detail names no page. where_ is also cleared below
    // before the root keys are checked.
    if (!doc.isObject()) throw Broken{d::NotAnObject("")};
    QJsonObject root = doc.object();
    where_.clear();
    CheckKeys(root, {"format", "version", "printer", "pages", "comment"});
    // A missing or non-string "format" reads as an empty string and fails here just like a wrong
    // tag.
    if (root.value("format").toString() != "garc-report") throw Broken{d::BadFormatTag()};
    QJsonValue version = root.value("version");
    // Only a JSON number equal to 1 passes; the string "1" or the number 2 is refused.
    if (!version.isDouble() || version.toDouble() != 1) throw Broken{d::BadVersion(version.toInt(-1))};
    QJsonValue pages = root.value("pages");
    // A missing "pages" key, a non-array and an empty array all give the same NoPages detail.
    if (!pages.isArray() || pages.toArray().isEmpty()) throw Broken{d::NoPages()};
    if (pages.toArray().size() > kMaxPages) throw Broken{d::TooMany("", "страниц", kMaxPages)};

    ReportTemplate t;
    // The printer is optional; surrounding blanks are dropped, and an empty result means the
    // system's default queue.
    t.printer = String(root, "printer", "").trimmed().toStdString();
    int pageNo = 0;
    // Page numbers in messages start at 1, because ++pageNo runs before the first call.
    for (const QJsonValue& pv : pages.toArray()) t.pages.push_back(ReadPage(pv, ++pageNo));
    return t;
  }

 private:
  Page ReadPage(const QJsonValue& v, int pageNo) {
    // Page numbers in messages start at 1, because ++pageNo runs before the first call.
    where_ = d::PageWhere(pageNo);
    QJsonObject o = AsObject(v);
    CheckKeys(o, {"width", "height", "margins", "bands", "comment"});
    Page p;
    // The width must be at least 1 mm. A height of 0 is allowed, because it marks a roll page.
    p.width = Number(o, "width", p.width, 1, kMaxLength);
    p.height = Number(o, "height", p.height, 0, kMaxLength);
    if (o.contains("margins")) {
      QJsonObject m = AsObject(o.value("margins"), "margins");
      CheckKeys(m, {"left", "top", "right", "bottom"});
      p.marginLeft = Number(m, "left", p.marginLeft, 0, kMaxLength);
      p.marginTop = Number(m, "top", p.marginTop, 0, kMaxLength);
      p.marginRight = Number(m, "right", p.marginRight, 0, kMaxLength);
      p.marginBottom = Number(m, "bottom", p.marginBottom, 0, kMaxLength);
    }
    // The margins must leave some printable area. For a roll only the width is checked, since its
    // height grows with the content.
    if (p.PrintableWidth() <= 0 || (!p.IsRoll() && p.height - p.marginTop - p.marginBottom <= 0))
      throw Broken{d::NoRoomOnPage(where_)};

    QJsonArray bands = ArrayOf(o, "bands");
    if (bands.size() > kMaxBands) throw Broken{d::TooMany(where_, "полос", kMaxBands)};
    int bandNo = 0;
    // Title, page header and page footer all have to fit on the first page together. Data bands
    // can move on to later pages, so they are not counted.
    double fixedHeight = 0;  // bands that every page must hold at once
    for (const QJsonValue& bv : bands) {
      p.bands.push_back(ReadBand(bv, pageNo, ++bandNo));
      BandKind k = p.bands.back().kind;
      if (k == BandKind::Title || k == BandKind::PageHeader || k == BandKind::PageFooter)
        fixedHeight += p.bands.back().height;
    }
    // ReadBand left where_ pointing at the last band or object, so the page-level errors below
    // would otherwise name the wrong place.
    where_ = d::PageWhere(pageNo);
    // Example: an A4 page with 10 mm margins has 277 mm of room. If the fixed bands total 277 mm,
    // nothing is left for data and the page is refused.
    if (!p.IsRoll() && fixedHeight >= p.height - p.marginTop - p.marginBottom) throw Broken{d::NoRoomOnPage(where_)};
    CheckUniqueNames(p);
    return p;
  }

  Band ReadBand(const QJsonValue& v, int pageNo, int bandNo) {
    where_ = d::BandWhere(pageNo, bandNo);
    QJsonObject o = AsObject(v);
    CheckKeys(o, {"type", "height", "dataSet", "objects", "comment"});
    Band b;
    // The type is required; an unknown type is refused with its value in the message.
    QString type = String(o, "type", "", true);
    if (type == "title")
      b.kind = BandKind::Title;
    else if (type == "pageHeader")
      b.kind = BandKind::PageHeader;
    else if (type == "dataHeader")
      b.kind = BandKind::DataHeader;
    else if (type == "masterData")
      b.kind = BandKind::MasterData;
    else if (type == "summary")
      b.kind = BandKind::Summary;
    else if (type == "pageFooter")
      b.kind = BandKind::PageFooter;
    else
      throw Broken{d::BadChoice(where_, "type", type.toStdString())};
    // The height is required and may be 0, which gives a band with no height of its own.
    b.height = Number(o, "height", 0, 0, kMaxLength, true);
    if (b.kind == BandKind::MasterData) {
      b.dataSet = String(o, "dataSet", "").trimmed().toStdString();
      // A missing dataSet reads as an empty string, so a missing key and a blank one both end
      // here.
      if (b.dataSet.empty()) throw Broken{d::DataBandWithoutSet(where_)};
    } else if (o.contains("dataSet")) {
      // Only a masterData band may name a data set; on any other kind the key counts as unknown.
      throw Broken{d::UnknownKey(where_, "dataSet")};
    }
    // A band may have no objects; if the key is present it must hold an array.
    QJsonArray objects = o.contains("objects") ? ArrayOf(o, "objects") : QJsonArray();
    if (objects.size() > kMaxObjects) throw Broken{d::TooMany(where_, "объектов", kMaxObjects)};
    int objectNo = 0;
    for (const QJsonValue& ov : objects) {
      // where_ is set before each object is read, so every error inside ReadObject names that
      // object.
      where_ = d::ObjectWhere(pageNo, bandNo, ++objectNo);
      b.objects.push_back(ReadObject(ov));
    }
    return b;
  }

  MemoObject ReadObject(const QJsonValue& v) {
    QJsonObject o = AsObject(v);
    CheckKeys(o, {"type", "name", "left", "top", "width", "height", "text", "font", "align", "wordWrap", "stretch",
                  "frame", "comment"});
    MemoObject m;
    const QString type = String(o, "type", "text");
    if (type == "picture")
      m.kind = ObjectKind::Picture;
    else if (type != "text")
      throw Broken{d::BadChoice(where_, "type", type.toStdString())};
    // A picture keeps the size it is given: nothing measures a drawing.
    if (m.kind == ObjectKind::Picture && o.contains("stretch")) throw Broken{d::UnknownKey(where_, "stretch")};
    m.name = String(o, "name", "").trimmed().toStdString();
    m.left = Number(o, "left", 0, 0, kMaxLength);
    m.top = Number(o, "top", 0, 0, kMaxLength);
    // The width and height are required and must be at least 0.1 mm, so a zero-sized box is
    // refused.
    m.width = Number(o, "width", 0, 0.1, kMaxLength, true);
    m.height = Number(o, "height", 0, 0.1, kMaxLength, true);
    QString text = String(o, "text", "");
    // The length is checked before the text is parsed, so oversized text never reaches ParseText.
    if (text.size() > kMaxTextChars) throw Broken{d::TextTooLong(where_, "text", kMaxTextChars)};
    m.memo = text.toStdString();
    std::string why;
    // The text is parsed here, once, so that a bad expression fails the load rather than the
    // printing.
    if (!ParseText(m.memo, m.text, why)) throw Broken{d::BadExpression(where_, m.memo, why)};
    if (o.contains("font")) {
      QJsonObject f = AsObject(o.value("font"), "font");
      CheckKeys(f, {"family", "size", "bold", "italic"});
      QString family = String(f, "family", QString::fromStdString(m.font.family)).trimmed();
      // The family must be 1 to 100 characters after trimming. A blank or overlong name is
      // reported as "not a name".
      if (family.isEmpty() || family.size() > 100) throw Broken{d::WrongType(where_, "family", d::kAName)};
      m.font.family = family.toStdString();
      // Font size runs from 1 to 200 points; bold and italic default to off.
      m.font.size = Number(f, "size", m.font.size, 1, 200);
      m.font.bold = Bool(f, "bold", false);
      m.font.italic = Bool(f, "italic", false);
    }
    QString align = String(o, "align", "left");
    if (align == "left")
      m.align = HAlign::Left;
    else if (align == "center")
      m.align = HAlign::Center;
    else if (align == "right")
      m.align = HAlign::Right;
    else
      throw Broken{d::BadChoice(where_, "align", align.toStdString())};
    m.wordWrap = Bool(o, "wordWrap", false);
    m.stretch = Bool(o, "stretch", false);
    if (o.contains("frame")) {
      QJsonValue fv = o.value("frame");
      if (!fv.isArray()) throw Broken{d::WrongType(where_, "frame", d::kAList)};
      for (const QJsonValue& side : fv.toArray()) {
        // An element that is not a string reads as an empty string and falls through to BadChoice.
        // "all" turns on every side, and repeated sides are harmless.
        QString s = side.toString();
        if (s == "left")
          m.frame.left = true;
        else if (s == "top")
          m.frame.top = true;
        else if (s == "right")
          m.frame.right = true;
        else if (s == "bottom")
          m.frame.bottom = true;
        else if (s == "all")
          m.frame = Frame{true, true, true, true};
        else
          throw Broken{d::BadChoice(where_, "frame", s.toStdString())};
      }
    }
    return m;
  }

  // Compares names case-insensitively across every band of one page, so the same name on two
  // different pages is allowed. The loop over seen makes this quadratic in the number of named
  // objects, which kMaxObjects and kMaxBands bound.
  void CheckUniqueNames(const Page& p) {
    std::vector<QString> seen;
    for (const Band& b : p.bands)
      for (const MemoObject& m : b.objects) {
        if (m.name.empty()) continue;
        QString n = QString::fromStdString(m.name);
        for (const QString& s : seen)
          if (s.compare(n, Qt::CaseInsensitive) == 0) throw Broken{d::DuplicateName(where_, m.name)};
        seen.push_back(n);
      }
  }

  // When a key is given, the message says that this key needed an object. Without a key, the value
  // itself, such as a page or a band, is named as not an object.
  QJsonObject AsObject(const QJsonValue& v, const char* key = nullptr) {
    if (!v.isObject()) throw Broken{key ? d::WrongType(where_, key, d::kAnObject) : d::NotAnObject(where_)};
    return v.toObject();
  }

  // Unlike String and Number, the key is always required here.
  QJsonArray ArrayOf(const QJsonObject& o, const char* key) {
    QJsonValue v = o.value(key);
    if (v.isUndefined()) throw Broken{d::MissingKey(where_, key)};
    if (!v.isArray()) throw Broken{d::WrongType(where_, key, d::kAList)};
    return v.toArray();
  }

  // Any key outside the allowed list fails, so a misspelt key cannot be silently ignored. Key
  // matching is case-sensitive.
  void CheckKeys(const QJsonObject& o, std::initializer_list<const char*> allowed) {
    for (auto it = o.begin(); it != o.end(); ++it) {
      bool known = false;
      for (const char* a : allowed) known = known || it.key() == QLatin1String(a);
      if (!known) throw Broken{d::UnknownKey(where_, it.key().toStdString())};
    }
  }

  // The range is inclusive at both ends. Any non-number turns into NaN through the default, and
  // both it and non-finite values fail the same check.
  double Number(const QJsonObject& o, const char* key, double def, double min, double max, bool required = false) {
    QJsonValue v = o.value(key);
    if (v.isUndefined()) {
      if (required) throw Broken{d::MissingKey(where_, key)};
      return def;
    }
    // Any non-number turns into NaN through this default, so it fails the check below.
    double x = v.toDouble(std::nan(""));
    // The range is inclusive at both ends; non-finite values and non-numbers fail here.
    if (!v.isDouble() || !std::isfinite(x) || x < min || x > max) throw Broken{d::BadNumber(where_, key, min, max)};
    return x;
  }

  // A missing key gives def unless the key is required. A present value of any other type is
  // refused, never converted.
  QString String(const QJsonObject& o, const char* key, const QString& def, bool required = false) {
    QJsonValue v = o.value(key);
    if (v.isUndefined()) {
      if (required) throw Broken{d::MissingKey(where_, key)};
      return def;
    }
    if (!v.isString()) throw Broken{d::WrongType(where_, key, d::kAString)};
    return v.toString();
  }

  // The same pattern for booleans: a missing key gives def, and a number or a string is refused.
  bool Bool(const QJsonObject& o, const char* key, bool def) {
    QJsonValue v = o.value(key);
    if (v.isUndefined()) return def;
    if (!v.isBool()) throw Broken{d::WrongType(where_, key, d::kABool)};
    return v.toBool();
  }

  std::string where_;
};

}  // namespace

// name is stored only after the read succeeds.
ReportTemplate ReadTemplate(const QByteArray& data, const std::string& name) {
  try {
    ReportTemplate t = Reader().Read(data);
    t.name = name;
    return t;
  } catch (const Broken& b) {
    // Only a Broken is turned into a ReportError here.
    throw ReportError(msg::TemplateBroken(name, b.detail));
  }
}

}  // namespace report
