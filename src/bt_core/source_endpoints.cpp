#include "bt_core/source_endpoints.h"

#include <mutex>

namespace brindle::bt {

namespace {

std::mutex g_endpoints_mutex;

SourceEndpoints& current_endpoints()
{
    static SourceEndpoints endpoints = SourceEndpoints::defaults();
    return endpoints;
}

} // namespace

SourceEndpoints SourceEndpoints::defaults()
{
    SourceEndpoints e;
    e.tencent_kline_prefixes = {"https://web.ifzq.gtimg.cn/appstock/app/fqkline/get?param=",
                                "https://ifzq.gtimg.cn/appstock/app/fqkline/get?param="};
    e.tencent_mkline_prefixes = {"https://ifzq.gtimg.cn/appstock/app/kline/mkline?param=",
                                 "https://web.ifzq.gtimg.cn/appstock/app/kline/mkline?param="};
    e.tencent_referer = "https://gu.qq.com/";
    e.ths_line_prefix = "http://d.10jqka.com.cn/v6/line/";
    e.ths_referer = "http://stockpage.10jqka.com.cn/";
    e.eastmoney_host = "push2his.eastmoney.com";
    e.eastmoney_port = 443;
    e.eastmoney_referer = "https://quote.eastmoney.com/";
    return e;
}

SourceEndpoints source_endpoints()
{
    std::lock_guard lock(g_endpoints_mutex);
    return current_endpoints();
}

void set_source_endpoints(const SourceEndpoints& endpoints)
{
    std::lock_guard lock(g_endpoints_mutex);
    current_endpoints() = endpoints;
}

} // namespace brindle::bt
