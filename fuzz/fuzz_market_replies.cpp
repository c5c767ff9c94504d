// A market service's reply: the first byte picks the parser, the rest is the
// body as the transport hands it over (GB18030 for the Sina services, UTF-8
// for the others). A parser may refuse a body by throwing (the fetch chain
// catches every exception); the K-line rows are also grouped into weeks and
// months, as the chart does with daily rows.
#include "Calendar/marketdata/intraday_parsers.h"
#include "Calendar/marketdata/kline_parsers.h"
#include "Calendar/marketdata/market_json.h"
#include "Calendar/marketdata/quote_parsers.h"
#include "net_ssl/http/gb18030_text.h"

#include <exception>
#include <string>

namespace {

void group_rows(const std::optional<brindle::KlineRows>& rows)
{
    if (!rows)
        return;
    brindle::_market_aggregate_kline(*rows, "week");
    brindle::_market_aggregate_kline(*rows, "month");
}

void parse_reply(unsigned char pick, const std::string& bytes)
{
    using namespace brindle;
    const QString utf8 = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    switch (pick % 12) {
    case 0:
        _parse_quotes_tencent(Gb18030Text::decode_lossy(bytes));
        break;
    case 1:
        _parse_quotes_em(utf8);
        break;
    case 2:
        _parse_quotes_sina(Gb18030Text::decode_lossy(bytes));
        break;
    case 3:
        _parse_quotes_sina_futures(Gb18030Text::decode_lossy(bytes));
        break;
    case 4:
        _parse_minute_tencent(utf8, "sh600519");
        break;
    case 5:
        _parse_minute_em(utf8, "1.600519");
        break;
    case 6:
        _parse_minute_sina(utf8, "sh600519");
        break;
    case 7:
        _parse_minute_sina_futures(utf8);
        break;
    case 8: {
        const MarketJson rows = MarketJsonReader::parse(utf8);
        if (rows.is_array())
            group_rows(_parse_kline_rows_tencent(rows));
        break;
    }
    case 9:
        group_rows(_parse_kline_em(utf8));
        break;
    case 10:
        group_rows(_parse_kline_sina(utf8));
        break;
    default:
        group_rows(_parse_kline_sina_futures(utf8));
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size)
{
    if (size == 0)
        return 0;
    try {
        parse_reply(data[0], std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
    } catch (const std::exception&) {
        // A refused body.
    }
    return 0;
}
