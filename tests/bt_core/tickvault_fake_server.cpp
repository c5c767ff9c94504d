#include "bt_core/tickvault_fake_server.h"

#include <chrono>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "support_net/trusted_test_pki.h"

namespace brindle::bt::test {
namespace {

std::string url_decode(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            out += char(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

bool weekday(int y, int m, int d, bool& valid)
{
    const std::chrono::year_month_day ymd{std::chrono::year(y), std::chrono::month(unsigned(m)),
                                          std::chrono::day(unsigned(d))};
    valid = ymd.ok();
    if (!valid)
        return false;
    const unsigned wd = std::chrono::weekday(std::chrono::sys_days(ymd)).c_encoding();
    return wd >= 1 && wd <= 5;
}

std::string daily_rows_json(const std::string& start, const std::string& end)
{
    nlohmann::ordered_json rows = nlohmann::ordered_json::array();
    const int lo = start.empty() ? 20230101 : std::stoi(start);
    const int hi = end.empty() ? 20261231 : std::stoi(end);
    double price = 10.0;
    for (int y = lo / 10000; y <= hi / 10000; ++y)
        for (int m = 1; m <= 12; ++m)
            for (int d = 1; d <= 31; ++d) {
                const int day = y * 10000 + m * 100 + d;
                bool valid = false;
                if (day < lo || day > hi || !weekday(y, m, d, valid))
                    continue;
                price += 0.01;
                rows.push_back({{"date", day},
                                {"open", price},
                                {"high", price + 0.1},
                                {"low", price - 0.1},
                                {"close", price},
                                {"volume", 1000},
                                {"amount", 10000.0}});
            }
    return rows.dump();
}

} // namespace

TickvaultQueryParts parse_tickvault_query(const std::string& target)
{
    TickvaultQueryParts parts;
    const auto q = target.find('?');
    std::string rest = q == std::string::npos ? "" : target.substr(q + 1);
    while (!rest.empty()) {
        const auto amp = rest.find('&');
        const std::string pair = rest.substr(0, amp);
        rest = amp == std::string::npos ? "" : rest.substr(amp + 1);
        const auto eq = pair.find('=');
        const std::string name = pair.substr(0, eq);
        const std::string value = eq == std::string::npos ? "" : url_decode(pair.substr(eq + 1));
        if (name == "cmd")
            parts.cmd = value;
        else if (name == "t")
            parts.key = value;
        else if (name == "start")
            parts.start = value;
        else if (name == "end")
            parts.end = value;
        else if (name == "json")
            parts.json = value == "1";
    }
    return parts;
}

std::string minute_rows_json(const std::string& code, const std::string& prefix)
{
    std::string body = "[";
    const int y = std::stoi(prefix.substr(0, 4));
    const int m = std::stoi(prefix.substr(4, 2));
    const int k = prefix[6] - '0';
    double price = 20.0;
    bool first = true;
    for (int d = std::max(1, k * 10); d <= (k == 3 ? 31 : k * 10 + 9); ++d) {
        bool valid = false;
        if (!weekday(y, m, d, valid) || y * 10000 + m * 100 + d < 20250102)
            continue;
        for (int e = 0; e <= 240; ++e) {
            const int minute = e <= 120 ? 570 + e : 780 + (e - 120);
            char row[200];
            price += 0.001;
            std::snprintf(row, sizeof row,
                          "%s{\"code\":\"%s\",\"date\":%04d%02d%02d%02d%02d00,\"open\":%.3f,\"high\":%.3f,"
                          "\"low\":%.3f,\"close\":%.3f,\"volume\":100,\"amount\":2000.0}",
                          first ? "" : ",", code.c_str(), y, m, d, minute / 60, minute % 60, price, price + 0.01,
                          price - 0.01, price);
            body += row;
            first = false;
        }
    }
    return body + "]";
}

FakeTickvault::FakeTickvault() : FakeTickvault(false) { }

FakeTickvault::FakeTickvault(bool tls)
    : server_(tls ? std::make_unique<testnet::TestHttpServer>(testnet::trusted_test_pki().valid.cert,
                                                              testnet::trusted_test_pki().valid.key)
                  : std::make_unique<testnet::TestHttpServer>())
{
    server_->set_handler([this](const testnet::TestRequest& request) { return answer(request); });
}

void FakeTickvault::set_script(Script script)
{
    std::lock_guard lock(mutex_);
    script_ = std::move(script);
}

std::vector<TickvaultQueryParts> FakeTickvault::queries() const
{
    std::lock_guard lock(mutex_);
    return queries_;
}

testnet::TestReply FakeTickvault::answer(const testnet::TestRequest& request)
{
    const TickvaultQueryParts parts = parse_tickvault_query(request.target);
    Script script;
    {
        std::lock_guard lock(mutex_);
        queries_.push_back(parts);
        script = script_;
    }
    testnet::TestReply reply;
    if (script && script(parts, reply))
        return reply;
    if (parts.key.rfind("分钟k:", 0) == 0) {
        const auto last = parts.key.rfind(':');
        const std::string code = parts.key.substr(std::string("分钟k:").size(), last - std::string("分钟k:").size());
        std::string prefix = parts.key.substr(last + 1);
        if (prefix.size() != 8 || prefix.back() != '*')
            return testnet::TestReply::text("[]");
        return testnet::TestReply::text(minute_rows_json(code, prefix.substr(0, 7)));
    }
    if (parts.key.rfind("日k:", 0) == 0)
        return testnet::TestReply::text(daily_rows_json(parts.start, parts.end));
    return testnet::TestReply::text("[]");
}

} // namespace brindle::bt::test
