/*
 * Checks dunor::RecordView against a std::vector of record pointers, driving both through the same
 * random appends, erases, moves to a row and reorders through Edit. After every step the counts
 * and a random row must match, and Find must give the same row as a linear search or -1, also for
 * records that were erased or never shown.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "component/record_view.h"

// The view against a plain vector: the same appends, erases, moves and
// reorders, then the same rows and the same answers to Find, also for
// records erased long ago and for addresses that were never shown.
TEST(RecordViewTest, FollowsAPlainVectorOverRandomChanges) {
  // A fixed pool whose addresses stay valid for the whole test; only pointers into it are stored.
  std::vector<TDunorRecord> records(5000);
  // A fixed seed makes every run repeat the same steps.
  std::mt19937 rng(11);
  auto any = [&](size_t n) { return static_cast<size_t>(rng() % n); };
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    dunor::RecordView view;
    std::vector<TDunorRecord*> model;
    size_t next = 0;
    auto append = [&] {
      view.Append(&records[next]);
      model.push_back(&records[next++]);
    };
    while (next < 4000) append();
    for (int step = 0; step < 8000; ++step) {
      // About 25% appends, 35% erases, 2% moves, 1% reorders and 37% Find probes.
      const size_t op = any(100);
      if (op < 25) {
        if (next < records.size()) append();
      } else if (op < 60) {
        const size_t row = any(model.size());
        view.Erase(static_cast<int>(row));
        model.erase(model.begin() + static_cast<long>(row));
      } else if (op < 62) {
        const size_t row = any(model.size());
        view.MoveLast(static_cast<int>(row));
        // The rotation moves the final row to position row and shifts the rows after it up by one.
        std::rotate(model.begin() + static_cast<long>(row), model.end() - 1, model.end());
      } else if (op < 63) {
        std::vector<TDunorRecord*>& rows = view.Edit();
        std::shuffle(rows.begin(), rows.end(), rng);
        // The rows were reordered directly through Edit, so the model copies the new order and
        // Find must still follow it.
        model = rows;
      } else {
        // Any record of the pool may be probed, whether it is shown, erased or was never appended.
        const TDunorRecord* probe = &records[any(records.size())];
        const auto it = std::find(model.begin(), model.end(), probe);
        ASSERT_EQ(view.Find(probe), it == model.end() ? -1 : static_cast<int>(it - model.begin()));
      }
      ASSERT_EQ(view.Count(), static_cast<int>(model.size()));
      if (!model.empty()) {
        const size_t row = any(model.size());
        ASSERT_EQ(view.At(static_cast<int>(row)), model[row]);
      }
    }
    EXPECT_EQ(view.Rows(), model);
    // A null pointer, a record outside the pool, and a view that was cleared all give -1.
    EXPECT_EQ(view.Find(nullptr), -1);
    const TDunorRecord stranger;
    EXPECT_EQ(view.Find(&stranger), -1);
    view.Clear();
    EXPECT_TRUE(view.Empty());
    EXPECT_EQ(view.Find(&records[0]), -1);
  }
}
