// The field-description parser on hostile bytes. Every descriptor it parses
// that the writer would write must read back the same from the writer's
// text, one by one and as a whole section.
#include <algorithm>
#include <string>

#include "fuzz_targets.h"
#include "table/DunorCursor.h"
#include "table/table_image.h"

namespace {

// Compares a parsed field with its read-back. The read-back's name must equal the original with
// each space turned into an underscore, and every other attribute must match exactly.
bool SameField(const TDunorField& a, const TDunorField& b) {
  std::string name = a.FieldName;
  std::replace(name.begin(), name.end(), ' ', '_');
  return name == b.FieldName && a.Qualifier == b.Qualifier && a.FieldType == b.FieldType && a.Size == b.Size &&
         a.DefaultValue == b.DefaultValue && a.Extra == b.Extra;
}

}  // namespace

int FuzzFieldSection(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  TDunorCursor t;
  // The first input byte becomes the declared field count (0 to 255), and the rest becomes the
  // section text.
  t.DeclaredFieldCount = data[0];
  t.FieldSection.assign(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::string error;
  const bool ok = t.ParseFieldSection(error);
  // The parser must fail exactly when it leaves a message, and succeed exactly when it leaves
  // none.
  FUZZ_CHECK(ok == error.empty(), "the parser's result and its message disagree");
  bool writable = true;
  for (int k = 0; k < t.FieldCount(); ++k) {
    const TDunorField& f = *t.Fields(k);
    // A descriptor the writer would refuse is not round-tripped, but it rules out rebuilding the
    // whole section below.
    if (dunor::table_image::CheckDescriptor(f) != dunor::table_image::DescriptorFault::kNone) {
      writable = false;
      continue;
    }
    TDunorField back;
    FUZZ_CHECK(dunor::table_image::ParseDescriptor(dunor::table_image::DescriptorText(f), back),
               "a descriptor the writer accepts does not parse");
    FUZZ_CHECK(SameField(f, back), "a descriptor reads back different from the writer's text");
  }
  if (!ok || !writable) return 0;
  TDunorCursor rebuilt;
  // BuildFieldSection replaces t's section with the writer's text for its fields. The declared
  // count comes from the parsed fields, so the original first byte plays no part in the rebuild.
  t.BuildFieldSection();
  rebuilt.FieldSection = t.FieldSection;
  rebuilt.DeclaredFieldCount = t.FieldCount();
  FUZZ_CHECK(rebuilt.ParseFieldSection(error), "the rebuilt section does not parse");
  FUZZ_CHECK(rebuilt.FieldCount() == t.FieldCount(), "the rebuilt section holds other fields");
  for (int k = 0; k < t.FieldCount(); ++k)
    FUZZ_CHECK(SameField(*t.Fields(k), *rebuilt.Fields(k)), "the rebuilt section reads back different");
  return 0;
}
