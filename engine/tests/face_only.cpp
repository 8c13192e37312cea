// Built only by the test `internal_header_refused`: a program's source that
// reaches past the engine's face. Its build must fail.
#include "DunorTbl.h"
#include "table/table_image.h"

int main() { return dunor::table_image::kPlainKind; }
