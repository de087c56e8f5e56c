#include "advice.h"

#include "item_catalog.h"

#include <array>

namespace {

// The program's own constants, never read from the settings file; built at the first use and
// never changed after.
const std::array<QString, kAdviceTextCount>& Table()
{
    static const std::array<QString, kAdviceTextCount> table = [] {
        std::array<QString, kAdviceTextCount> texts;
        for (const ItemEntry& entry : kItemCatalog)
            texts[entry.number] = QString::fromUtf8(entry.advice);
        return texts;
    }();
    return table;
}

}  // namespace

void InitAdviceTexts()
{
    Table();
}

QString AdviceText(int number)
{
    if (number < 0 || number >= kAdviceTextCount)
        return QString();
    return Table()[number];
}
