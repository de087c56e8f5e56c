// The library's items register themselves; the front end's catalogue must name the same items.
#include <gtest/gtest.h>

#include <set>

#include "../../bench/item_order.h"
#include "items.h"

TEST(ItemAgreement, CatalogueAndLibraryTableHoldTheSameItems)
{
    const ItemSlots& table = *Items.items;
    std::set<int> library;
    for (int slot = 0; slot < table.count; ++slot)
        library.insert(static_cast<int>(table.slots[slot].number));
    std::set<int> catalogue;
    for (const ItemEntry& entry : kItemCatalog)
        catalogue.insert(entry.number);
    EXPECT_EQ(catalogue, library);
    EXPECT_EQ(table.count, kItemCount);
}
