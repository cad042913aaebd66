// The items of a list control: insertion in place, copies cut to size, and
// the halving search of a sorted list without letter case.
#include "console/item_list.h"

#include <gtest/gtest.h>

#include <string>

namespace tsl {
namespace {

std::string Items(const ItemList& list)
{
    std::string all;
    for (std::size_t i = 0; i < list.Count(); ++i) {
        std::size_t length = 0;
        const char* item = list.Item(i, &length);
        all += (i ? "," : "") + std::string(item ? item : "", length);
    }
    return all;
}

TEST(ItemList, InsertsInPlaceAndKeepsItemsAcrossGrowth)
{
    ItemList list;
    ASSERT_TRUE(list.Insert(0, "beta"));
    ASSERT_TRUE(list.Insert(0, "alpha"));
    ASSERT_TRUE(list.Insert(99, "delta"));  // past the end: appended
    ASSERT_TRUE(list.Insert(2, "Gamma"));
    ASSERT_TRUE(list.Insert(1, ""));
    EXPECT_EQ(Items(list), "alpha,,beta,Gamma,delta");
    char copy[4];
    list.CopyItem(0, copy, sizeof copy);
    EXPECT_STREQ(copy, "alp");
    std::size_t length = 7;
    EXPECT_EQ(list.Item(5, &length), nullptr);
    EXPECT_EQ(length, 0u);
    // Enough items to grow both blocks many times; the first stay intact.
    for (int i = 0; i < 5000; ++i)
        ASSERT_TRUE(list.Insert(list.Count(), ("item " + std::to_string(i)).c_str()));
    EXPECT_EQ(Items(list).substr(0, 24), "alpha,,beta,Gamma,delta,");
    std::size_t last = 0;
    const char* item = list.Item(list.Count() - 1, &last);
    EXPECT_EQ(std::string(item, last), "item 4999");
    list.Clear();
    EXPECT_EQ(list.Count(), 0u);
}

TEST(ItemList, FindsTheFirstItemNotLessWithoutLetterCase)
{
    ItemList list;
    for (const char* item : {"apple", "Banana", "cherry", "date"})
        ASSERT_TRUE(list.Insert(list.Count(), item));
    struct Case {
        const char* text;
        std::int64_t index;
        std::size_t matched;
    } cases[] = {{"", 0, 0}, {"b", 1, 1}, {"BAN", 1, 3}, {"bz", 2, 0}, {"Date", 3, 4}, {"e", -1, 0}};
    for (const Case& c : cases) {
        std::size_t matched = 99;
        EXPECT_EQ(list.Find(0, list.Count(), c.text, &matched), c.index) << c.text;
        EXPECT_EQ(matched, c.matched) << c.text;
    }
    EXPECT_EQ(list.Find(2, 3, "a", nullptr), 2);  // within the range only
}

}  // namespace
}  // namespace tsl
