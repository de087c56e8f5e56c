#include "advice.h"

#include "item_catalog.h"

#include <array>

namespace {

std::array<QString, kAdviceTextCount>& Table()
{
    static std::array<QString, kAdviceTextCount> table;
    return table;
}

bool& Filled()
{
    static bool filled = false;
    return filled;
}

}  // namespace

void InitAdviceTexts()
{
    if (Filled())
        return;
    auto& table = Table();
    for (QString& text : table)
        text.clear();
    // The program's own constants, never read from the settings file.
    for (const ItemEntry& entry : kItemCatalog)
        table[entry.number] = QString::fromUtf8(entry.advice);
    Filled() = true;
}

QString AdviceText(int number)
{
    // A caller that forgot the start-up fill still gets the real paragraph.
    InitAdviceTexts();
    if (number < 0 || number >= kAdviceTextCount)
        return QString();
    return Table()[number];
}
