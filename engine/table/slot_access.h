// Unaligned reads and writes of values in record slots and images.
#pragma once

#include <cstdint>
#include <cstring>

namespace dunor {

template <typename T>
T Load(const uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
template <typename T>
void Store(uint8_t* p, T v) {
  std::memcpy(p, &v, sizeof v);
}

}  // namespace dunor
