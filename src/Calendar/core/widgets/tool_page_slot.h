#pragma once
// The tools stack's pages by slot, the one place their order is written:
// every table and call that picks a page names it here.
namespace brindle {

enum ToolPageSlot : int {
    kFileManageSlot,
    kFileSearchSlot,
    kMarketSlot,
    kBacktestSlot,
    kMemoryReleaseSlot,
    kCalculatorSlot,
    kToolPageCount
};

// A page's title: its tab's text and the name its marks and messages give it.
constexpr const char* tool_page_title(int slot)
{
    switch (slot) {
    case kFileManageSlot:
        return "文件提取";
    case kFileSearchSlot:
        return "文件搜索";
    case kMarketSlot:
        return "股票行情";
    case kBacktestSlot:
        return "股票回测";
    case kMemoryReleaseSlot:
        return "内存释放";
    case kCalculatorSlot:
        return "计算器";
    default:
        return "";
    }
}

} // namespace brindle
