// The search both programs offer over names (the menu while a waiter types,
// the ingredient catalogue): a name matches when it contains the typed text
// in any letter case, by the code page's rules, so Cyrillic matches too.
//
//   NameContains("Чай чёрный", "ЧЁРН")  // true
#pragma once

#include <string>

// True when `name` contains `text` without regard to case; an empty text
// matches every name, and a text holding a character the tables' code page
// cannot store matches none.
bool NameContains(const std::string& name, const std::string& text);
