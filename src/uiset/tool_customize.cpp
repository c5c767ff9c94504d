#include "uiset/tool_customize.h"

#include "Calendar/core/widgets/tool_page_slot.h"

namespace brindle {

const std::array<ToolCustomizeRow, 7>& tool_customize()
{
    static const std::array<ToolCustomizeRow, 7> rows = {{
        {QStringLiteral("Korvane日历"), QStringLiteral("Korvane日历"), -1, true},
        {QStringLiteral("文件搜索"), QStringLiteral("文件搜索"), kFileSearchSlot, false},
        {QStringLiteral("文件提取"), QStringLiteral("文件提取"), kFileManageSlot, false},
        {QStringLiteral("股票行情"), QStringLiteral("股票行情"), kMarketSlot, false},
        {QStringLiteral("股票回测"), QStringLiteral("股票回测"), kBacktestSlot, false},
        {QStringLiteral("内存释放"), QStringLiteral("内存释放"), kMemoryReleaseSlot, false},
        {QStringLiteral("计算器"), QStringLiteral("计算器"), kCalculatorSlot, false},
    }};
    return rows;
}

QStringList _legacy_tool_keys(const QString& bname)
{
    if (bname == QStringLiteral("Korvane日历"))
        return {QStringLiteral("Korvane"), QStringLiteral("Brindle日历")};
    return {};
}

} // namespace brindle
