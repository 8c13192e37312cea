// Every seed and every past finding of the fuzz targets, replayed through
// the same targets in the ordinary builds (and so under the sanitizer
// build too). A finding aborts with the target's message; the input's name
// is printed first.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz_targets.h"

namespace fs = std::filesystem;

namespace {

struct Target {
  const char* name;
  int (*run)(const uint8_t*, size_t);
};

const Target kTargets[] = {
    {"table_reader", FuzzTableReader},
    {"field_section", FuzzFieldSection},
    {"filter", FuzzFilter},
    {"mask", FuzzMask},
#ifdef FUZZ_REPORT_TEMPLATE
    {"report_template", FuzzReportTemplate},
#endif
};

std::vector<fs::path> Inputs(const char* target) {
  std::vector<fs::path> files;
  for (const char* kind : {"corpus", "regressions"}) {
    const fs::path dir = fs::path(FUZZ_DIR) / kind / target;
    if (!fs::is_directory(dir)) continue;
    for (const auto& e : fs::directory_iterator(dir))
      if (e.is_regular_file()) files.push_back(e.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace

TEST(FuzzReplayTest, EverySeedAndPastFindingPasses) {
  for (const Target& t : kTargets) {
    const std::vector<fs::path> inputs = Inputs(t.name);
    EXPECT_FALSE(inputs.empty()) << "no seeds for " << t.name;
    for (const fs::path& input : inputs) {
      std::fprintf(stderr, "%s: %s\n", t.name, input.filename().c_str());
      std::ifstream in(input, std::ios::binary);
      const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
      t.run(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
  }
}
