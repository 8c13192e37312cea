// The in-memory form of a report template, as template_reader.h builds it
// from a file (the file layout is in FORMAT.md). Lengths are millimetres,
// font sizes points. Plain data: every invariant the reader checks (positive
// sizes, known band kinds, parsed texts) holds for a model it returns.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "expression.h"
#include "picture.h"

namespace report {

enum class HAlign { Left, Center, Right };

enum class BandKind {
  Title,       // once, at the top of the first page
  PageHeader,  // at the top of every page (below the title on the first)
  DataHeader,  // once, in its place among the data bands: a heading for the data band after it
  MasterData,  // once per row of its data set
  Summary,     // once, after all data bands
  PageFooter,  // at the bottom of every page
};

struct FontStyle {
  std::string family = "DejaVu Sans";
  double size = 9;  // points
  bool bold = false;
  bool italic = false;
};

// Which sides of an object's box are drawn as thin lines.
struct Frame {
  bool left = false, top = false, right = false, bottom = false;
  bool Any() const { return left || top || right || bottom; }
};

enum class ObjectKind {
  Text,     // its text, evaluated
  Picture,  // what the program draws into it; its text where there is no drawing (plain-text output)
};

// An object ("memo") placed on a band. Its text is parsed once, when the
// template is read; SetMemo() of the report replaces it with literal text.
struct MemoObject {
  ObjectKind kind = ObjectKind::Text;
  std::string name;                                 // may be empty; unique on its page otherwise (case-insensitive)
  double left = 0, top = 0, width = 0, height = 0;  // relative to the band
  FontStyle font;
  HAlign align = HAlign::Left;
  bool wordWrap = false;
  bool stretch = false;  // grows downwards, and its band with it, to fit its text
  Frame frame;
  std::string memo;   // the text as written, UTF-8
  TextTemplate text;  // memo, parsed
  // Pictures only: what the program set to draw; null until it does.
  std::shared_ptr<const Picture> picture;
};

struct Band {
  BandKind kind = BandKind::Title;
  double height = 0;
  std::string dataSet;  // MasterData only
  std::vector<MemoObject> objects;
};

struct Page {
  double width = 210, height = 297;  // height 0: a roll, as long as its content
  double marginLeft = 10, marginTop = 10, marginRight = 10, marginBottom = 10;
  std::vector<Band> bands;

  bool IsRoll() const { return height == 0; }
  double PrintableWidth() const { return width - marginLeft - marginRight; }
};

struct ReportTemplate {
  std::string name;     // the file name it was loaded under, for messages
  std::string printer;  // the print queue its printouts go to; empty: the system's default
  std::vector<Page> pages;
};

}  // namespace report
