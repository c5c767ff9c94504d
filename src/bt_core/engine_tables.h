#pragma once
// The engine's fixed tables: vocabulary the backtest page, the indicator
// code and the source statistics read, and the request tables of the three
// online K-line sources. Lists keep their order.
#include <array>
#include <string_view>
#include <utility>

namespace brindle::bt {

inline constexpr std::string_view BENCHMARK_CODE = "000852";

inline constexpr std::array<std::string_view, 2> GRID_MODES = {"等比模式", "等价模式"};

inline constexpr std::array<std::pair<std::string_view, int>, 6> FREQ_MINUTES = {{
    {"日线", 0},
    {"60分钟", 60},
    {"30分钟", 30},
    {"15分钟", 15},
    {"5分钟", 5},
    {"1分钟", 1},
}};

inline constexpr std::array<std::string_view, 10> INDICATOR_TYPES = {"MACD", "KDJ",  "RSI", "BOLL",   "WR",
                                                                     "CCI",  "BIAS", "BBI", "MA金叉", "MA死叉"};

inline constexpr std::array<std::string_view, 9> IND_BUY_TEMPLATES = {
    "默认(随指标类型)", "短周期N1上穿长周期N2", "MACD金叉",   "KDJ金叉",    "MA金叉",
    "超卖上穿水平线L",  "布林触及下轨反弹",     "WR超卖回升", "RSI超卖回升"};
inline constexpr std::array<std::string_view, 9> IND_SELL_TEMPLATES = {
    "默认(随指标类型)", "短周期N1下穿长周期N2", "MACD死叉",   "KDJ死叉",    "MA死叉",
    "超买下穿水平线L",  "布林触及上轨回落",     "WR超买回落", "RSI超买回落"};

// clang-format off
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 16> _IND_LINE_COLORS = {{
    {"DIF", "#1976d2"}, {"K", "#1976d2"}, {"RSI", "#1976d2"}, {"WR", "#1976d2"},
    {"CCI", "#1976d2"}, {"BIAS", "#1976d2"}, {"MID", "#1976d2"}, {"MA1", "#1976d2"},
    {"DEA", "#f9a825"}, {"D", "#f9a825"}, {"MA2", "#f9a825"},
    {"MACD", "#7b1fa2"}, {"J", "#7b1fa2"}, {"BBI", "#7b1fa2"},
    {"UP", "#e53935"}, {"DN", "#2e7d32"},
}};
// clang-format on

// clang-format off
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 7> _SRC_NAME_MAP = {{
    {"tickvault", "tickvault(本地)"}, {"tencent", "腾讯"}, {"ths", "同花顺"}, {"eastmoney", "东方财富"},
    {"sina", "新浪"}, {"synthetic", "模拟(合成)"}, {"online", "在线行情"},
}};
// clang-format on

inline constexpr std::array<std::pair<std::string_view, int>, 8> _LEVEL_ORDER = {{
    {"日线", 0},
    {"1分钟", 1},
    {"5分钟", 2},
    {"15分钟", 3},
    {"30分钟", 4},
    {"60分钟", 5},
    {"周线", 6},
    {"月线", 7},
}};

// Lifetime of a cached Tickvault answer, seconds.
inline constexpr double TICKVAULT_CACHE_TTL = 604800.0;

// Tencent K-line source.
inline constexpr std::string_view _TENCENT_UA =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/122.0.0.0 Safari/537.36";
inline constexpr int _MINUTE_PAGE = 640;
inline constexpr int _MINUTE_MAX_PAGES = 60;

// THS K-line source. Type codes by level key, columns forward-adjusted,
// unadjusted, backward-adjusted.
inline constexpr std::string_view _THS_UA =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/120.0 Safari/537.36";
inline constexpr std::array<std::pair<std::string_view, std::array<std::string_view, 3>>, 4> _THS_TYPES = {{
    {"1d", {"01", "00", "02"}},
    {"30m", {"41", "40", "42"}},
    {"60m", {"51", "50", "52"}},
    {"1m", {"61", "60", "62"}},
}};
inline constexpr std::array<std::pair<int, std::string_view>, 4> _THS_ASK_FREQ = {{
    {0, "1d"},
    {1, "1m"},
    {30, "30m"},
    {60, "60m"},
}};
inline constexpr double _THS_YEAR_TTL = 1800.0;

// EastMoney K-line source.
inline constexpr std::string_view _EM_UT = "e7c2a9d04b6f1e83c5a7d9b2e4f60c18";
inline constexpr std::array<std::pair<std::string_view, int>, 8> _EM_KLT = {{
    {"1m", 1},
    {"5m", 5},
    {"15m", 15},
    {"30m", 30},
    {"60m", 60},
    {"1d", 101},
    {"1w", 102},
    {"1M", 103},
}};
// clang-format off
inline constexpr std::array<std::pair<std::string_view, int>, 9> _EM_FQT = {{
    {"", 0}, {"bfq", 0}, {"none", 0}, {"no", 0}, {"不复权", 0},
    {"qfq", 1}, {"前复权", 1}, {"hfq", 2}, {"后复权", 2},
}};
// clang-format on

// The value of `key` in a table of pairs, or `fallback`.
template <typename Table, typename Key, typename Value>
Value table_lookup(const Table& table, const Key& key, Value fallback)
{
    for (const auto& [k, v] : table)
        if (k == key)
            return v;
    return fallback;
}

} // namespace brindle::bt
