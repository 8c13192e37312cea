// The directories' rules: the group a menu item is stored under, and which
// waiters may be stored.
#include <gtest/gtest.h>

#include "cafe_folder.h"
#include "directory.h"
#include "refusal.h"
#include "rtl/format_settings.h"

using namespace office;

// GroupForItem takes the group from the table's current row when its second argument is true, as
// for a new item. Otherwise it looks up the given group number, and falls back to the given type
// when that number is not in group.d.
TEST(DirectoryTest, ANewItemTakesTheCurrentGroupAnEditedOneKeepsItsOwn) {
  rtl::ScopedFormatSettings russian(rtl::RussianFormatSettings());
  CafeFolder cafe;
  TDunorTable group("tGroup");
  OpenTable(group, "group.d");
  group.Locate("grp", 3, 0);  // "Супы", КУХНЯ
  const ItemGroup fresh = GroupForItem(group, true, 0, "");
  EXPECT_EQ(fresh.grp, 3);
  EXPECT_EQ(fresh.type, "КУХНЯ");
  // Tea of group 1 ("БАР") re-priced while the soups are selected.
  const ItemGroup tea = GroupForItem(group, false, 1, "ПРОЧЕЕ");
  EXPECT_EQ(tea.grp, 1);
  EXPECT_EQ(tea.type, "БАР");
  EXPECT_EQ(group.FieldByName("grp")->AsInteger(), 3);  // the group grid did not move
  // Group 99 is absent, so the type passed in is returned unchanged.
  const ItemGroup orphan = GroupForItem(group, false, 99, "ПРОЧЕЕ");
  EXPECT_EQ(orphan.grp, 99);
  EXPECT_EQ(orphan.type, "ПРОЧЕЕ");
}

// CheckWaiter throws a Refusal carrying the message, and an empty expected refusal means the
// waiter is accepted. Codes are compared whole: 11 begins Анна's 111 yet passes. Editing Борис
// leaves his own row out of the comparison, so his 222 stays his.
TEST(DirectoryTest, AWaiterNeedsANameAndACodeOfTheirOwn) {
  rtl::ScopedFormatSettings russian(rtl::RussianFormatSettings());
  CafeFolder cafe;
  TDunorTable garc("tGarc");
  OpenTable(garc, "garc.d");
  garc.Locate("name", "Борис", 0);
  const struct {
    const char* what;
    bool editing;
    const char* name;
    const char* code;
    std::string refusal;
  } cases[] = {
      {"a new waiter", false, "Дина", "444", ""},
      {"a code that begins another", false, "Дина", "11", ""},
      {"no name", false, "", "444", "Не указано имя официанта. Официант не сохранен."},
      {"no code", false, "Дина", "", "Не указан пароль: без него официант не сможет войти. Официант не сохранен."},
      {"another's code", false, "Дина", "333", "Этот пароль уже у официанта «Вера». Официант не сохранен."},
      {"keeping one's own code", true, "Борис Петров", "222", ""},
      {"taking another's code", true, "Борис", "111", "Этот пароль уже у официанта «Анна». Официант не сохранен."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string refusal;
    try {
      CheckWaiter(garc, c.editing, c.name, c.code);
    } catch (const Refusal& r) {
      refusal = r.what();
    }
    EXPECT_EQ(refusal, c.refusal);
  }
  // None of the checks may leave the table away from the row it started on.
  EXPECT_EQ(garc.FieldByName("name")->AsString(), "Борис");
}
