// The fuzz targets: each takes one input and fails loudly (a sanitizer
// report, or FUZZ_CHECK's abort naming the broken promise) when the code
// under test misbehaves on it. libFuzzer drives them (entry.cpp, built with
// Clang by scripts/fuzz); the ordinary tests replay every seed and every
// past finding through the same functions (replay_test.cpp).
//
//   FuzzMask(bytes, size);   // returns 0; aborts on a finding
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// A promise that an input broke: the message says which, then abort, so
// that libFuzzer keeps the input as a finding.
#define FUZZ_CHECK(cond, what)                                                       \
  do {                                                                               \
    if (!(cond)) {                                                                   \
      std::fprintf(stderr, "fuzz finding at %s:%d: %s\n", __FILE__, __LINE__, what); \
      std::abort();                                                                  \
    }                                                                                \
  } while (0)

// A table image, read plain and protected, with PartialOpen off and on.
int FuzzTableReader(const uint8_t* data, size_t size);
// A field-description section: the first byte is the declared field count.
int FuzzFieldSection(const uint8_t* data, size_t size);
// A filter text (UTF-8), compiled and applied to a small table.
int FuzzFilter(const uint8_t* data, size_t size);
// A mask and a text (1251): the first byte is the pattern's length.
int FuzzMask(const uint8_t* data, size_t size);
// A report template file.
int FuzzReportTemplate(const uint8_t* data, size_t size);
