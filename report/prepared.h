// A prepared report: every page with every text already evaluated and placed,
// in millimetres from the page's top-left corner. Renderers (text_render.h,
// paint_render.h) turn it into output; nothing here refers back to the
// template or the data sets.
#pragma once

#include <QString>
#include <vector>

#include "template_model.h"

namespace report {

struct PreparedItem {
  double left = 0, top = 0, width = 0, height = 0;
  QString text;
  FontStyle font;
  HAlign align = HAlign::Left;
  bool wordWrap = false;
  Frame frame;
  // A picture object's drawing; null for text (and for a picture the
  // program left undrawn: then its text stands in its place).
  std::shared_ptr<const Picture> picture;
};

struct PreparedPage {
  double width = 0, height = 0;
  std::vector<PreparedItem> items;
};

struct PreparedReport {
  std::vector<PreparedPage> pages;
};

}  // namespace report
