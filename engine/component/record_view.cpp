#include "component/record_view.h"

#include <algorithm>
#include <cmath>

namespace dunor {

namespace {

// Each erase shifts the list of gaps, each closing moves every row: gaps
// are closed once there are more than the square root of the slots, where
// the two costs meet.
size_t GapLimit(size_t slots) {
  return std::max<size_t>(64, static_cast<size_t>(std::sqrt(static_cast<double>(slots))));
}

}  // namespace

size_t RecordView::Slot(int row) const {
  // Gap j has gaps_[j] - j rows before it: the row's slot lies past every
  // gap with at most `row` rows before it.
  const auto r = static_cast<size_t>(row);
  size_t lo = 0, hi = gaps_.size();
  while (lo < hi) {
    const size_t mid = (lo + hi) / 2;
    if (gaps_[mid] - mid <= r)
      lo = mid + 1;
    else
      hi = mid;
  }
  return r + lo;
}

size_t RecordView::Home(const void* record) const {
  // Fibonacci hashing: the multiplication spreads the aligned addresses.
  const uint64_t h = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(record)) * 0x9E3779B97F4A7C15ull;
  return static_cast<size_t>(h >> 32) & (index_.size() - 1);
}

void RecordView::Enter(uint32_t slot) const {
  const size_t mask = index_.size() - 1;
  size_t i = Home(slots_[slot]);
  while (index_[i] != kNoSlot) i = (i + 1) & mask;
  index_[i] = slot;
}

void RecordView::Index() const {
  size_t capacity = 16;
  while (capacity < 2 * slots_.size()) capacity *= 2;
  index_.assign(capacity, kNoSlot);
  for (size_t s = 0; s < slots_.size(); ++s)
    if (slots_[s]) Enter(static_cast<uint32_t>(s));
  indexed_ = true;
}

int RecordView::Find(const void* record) const {
  if (!record || Empty()) return -1;
  if (!indexed_) Index();
  const size_t mask = index_.size() - 1;
  for (size_t i = Home(record);; i = (i + 1) & mask) {
    const uint32_t slot = index_[i];
    if (slot == kNoSlot) return -1;
    if (slots_[slot] == record) {
      const auto before = std::lower_bound(gaps_.begin(), gaps_.end(), slot) - gaps_.begin();
      return static_cast<int>(slot - static_cast<size_t>(before));
    }
  }
}

void RecordView::Append(TDunorRecord* record) {
  slots_.push_back(record);
  if (!indexed_) return;
  if (2 * slots_.size() > index_.size())
    indexed_ = false;  // rebuilt larger by the next Find
  else
    Enter(static_cast<uint32_t>(slots_.size() - 1));
}

void RecordView::Erase(int row) {
  const size_t slot = Slot(row);
  slots_[slot] = nullptr;
  gaps_.insert(std::upper_bound(gaps_.begin(), gaps_.end(), slot), static_cast<uint32_t>(slot));
  if (gaps_.size() > GapLimit(slots_.size())) Close();
}

void RecordView::Close() const {
  if (gaps_.empty()) return;
  slots_.erase(std::remove(slots_.begin() + gaps_.front(), slots_.end(), nullptr), slots_.end());
  gaps_.clear();
  indexed_ = false;
}

void RecordView::MoveLast(int row) {
  Close();
  std::rotate(slots_.begin() + row, slots_.end() - 1, slots_.end());
  indexed_ = false;
}

void RecordView::Clear() {
  std::vector<TDunorRecord*>().swap(slots_);
  std::vector<uint32_t>().swap(gaps_);
  std::vector<uint32_t>().swap(index_);
  indexed_ = false;
}

const std::vector<TDunorRecord*>& RecordView::Rows() const {
  Close();
  return slots_;
}

std::vector<TDunorRecord*>& RecordView::Edit() {
  Close();
  indexed_ = false;
  return slots_;
}

}  // namespace dunor
