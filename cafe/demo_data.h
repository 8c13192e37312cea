// The demo cafe of `dunor init --demo`: a small menu in six groups, eight
// ingredients with recipes, three waiters (codes 111, 222, 333), the
// supplies that brought the ingredients' stock, and three closed shifts of
// sales in the journal, dated on the days before `today`.
#pragma once

#include <cstdint>
#include <string_view>

#include "DunorTbl.h"

namespace schema {

// Appends the demo rows of the table file `file` (one of the nine) to
// `table`, whose fields are that file's; nothing for the files that start
// empty (the hall's open lines and the current shift).
void FillDemoTable(TDunorCursor& table, std::string_view file, int32_t today);

}  // namespace schema
