// The library keeps its own item table; the front end's catalogue must name the same items.
#include <gtest/gtest.h>

#include <set>

#include "../../bench/item_order.h"
#include "items.h"

TEST(ItemAgreement, CatalogueAndLibraryTableHoldTheSameItems)
{
    std::set<int> library;
    for (int slot = 0; slot < ITEM_TABLE_SIZE; ++slot)
        library.insert(static_cast<int>(ItemTable[slot].number));
    std::set<int> catalogue;
    for (const ItemEntry& entry : kItemCatalog)
        catalogue.insert(entry.number);
    EXPECT_EQ(catalogue, library);
    EXPECT_EQ(ITEM_TABLE_SIZE, kItemCount);
}
