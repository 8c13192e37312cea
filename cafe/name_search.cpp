/*
 * Upper-cases both texts after converting them to the tables' single-byte code page, then searches
 * by substring.
 */
#include "name_search.h"

#include "rtl/cp1251.h"

bool NameContains(const std::string& name, const std::string& text) {
  if (text.empty()) return true;
  bool lossy = false;
  const std::string needle = rtl::AnsiUpperCase(rtl::Utf8ToAnsi(text, &lossy));
  if (lossy) return false;
  return rtl::AnsiUpperCase(rtl::Utf8ToAnsi(name)).find(needle) != std::string::npos;
}
