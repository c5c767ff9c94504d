// Test-only: serves every market source from one local HTTPS server until
// standard input closes, so the real program's quote page and chart window
// can be driven by hand or by a script. Writes "market_endpoints.json" and a
// three-entry "market_watchlist.json" into the data folder given as the
// argument, and prints the CA file to trust as "BRINDLECAL_CA_BUNDLE=<file>".
// Quotes, intraday minutes and K-lines of every period are made up here,
// the same for every run.
#include "Calendar/marketdata/fake_market.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <cmath>
#include <cstdio>
#include <iostream>
#include <string>

namespace {

using brindle::testmarket::FakeMarket;
using brindle::testmarket::Hit;
using brindle::testnet::TestReply;

std::string runner_param(const std::string& target, const std::string& name)
{
    const auto at = target.find(name + "=");
    if (at == std::string::npos)
        return {};
    const auto from = at + name.size() + 1;
    return target.substr(from, target.find('&', from) - from);
}

double runner_base_price(const std::string& code)
{
    return code.find("600519") != std::string::npos ? 1500.0 : code.find("sh000001") != std::string::npos ? 3300.0 : 11.0;
}

std::string runner_name(const std::string& key)
{
    if (key == "sh600519")
        return "贵州茅台";
    if (key == "sh000001")
        return "上证指数";
    return "平安银行";
}

TestReply runner_quotes(const Hit& h)
{
    const auto at = h.target.find("q=");
    const QStringList keys = QString::fromStdString(at == std::string::npos ? "" : h.target.substr(at + 2)).split(',');
    std::string out;
    for (const QString& key : keys) {
        if (key.isEmpty())
            continue;
        const double base = runner_base_price(key.toStdString());
        QStringList f;
        for (int i = 0; i < 50; ++i)
            f << "0";
        f[1] = QString::fromStdString(runner_name(key.toStdString()));
        f[2] = key.right(6);
        f[3] = QString::number(base * 1.0123, 'f', 2);
        f[4] = QString::number(base, 'f', 2);
        f[31] = QString::number(base * 0.0123, 'f', 2);
        f[32] = "1.23";
        f[38] = "0.85";
        f[49] = "1.10";
        out += QStringLiteral("v_%1=\"%2\";\n").arg(key, f.join('~')).toStdString();
    }
    return TestReply::text(out);
}

// One trading day, 09:30-11:30 and 13:00-15:00, a slow wave with a rising drift.
TestReply runner_minute(const Hit& h)
{
    const std::string code = runner_param(h.target, "code");
    const double base = runner_base_price(code);
    std::string rows;
    double vol = 0;
    double amount = 0;
    int i = 0;
    for (int m = 9 * 60 + 30; m <= 15 * 60; ++m) {
        if (m > 11 * 60 + 30 && m < 13 * 60)
            continue;
        const double price = base * (1 + 0.012 * std::sin(i / 25.0) + 0.00008 * i);
        const double v = 800 + 600 * std::fabs(std::sin(i / 7.0)) + (i < 20 ? 2000 : 0);
        vol += v;
        amount += v * 100 * price;
        char line[96];
        std::snprintf(line, sizeof line, "%s\"%02d%02d %.2f %.0f %.0f\"", i ? "," : "", m / 60, m % 60, price, vol, amount);
        rows += line;
        ++i;
    }
    char qt[160];
    std::snprintf(qt, sizeof qt, R"("qt":{"%s":["1","x","%s","%.2f","%.2f"]})", code.c_str(), code.c_str(), base, base);
    return TestReply::text(R"({"data":{")" + code + R"(":{"data":{"data":[)" + rows + "]}," + qt + "}}}");
}

// `count` bars ending today: day, week or month dates, or minute stamps.
std::string runner_bars(const std::string& code, const std::string& period, int count)
{
    const double base = runner_base_price(code);
    const bool minutes = period.size() > 1 && period[0] == 'm' && period != "month";
    std::string rows;
    double close = base * 0.8;
    for (int i = 0; i < count; ++i) {
        const double open = close;
        close = std::max(1.0, open * (1 + 0.018 * std::sin(i * 0.37) * std::cos(i * 0.11) + 0.0015));
        const double high = std::max(open, close) * 1.008;
        const double low = std::min(open, close) * 0.992;
        const double vol = 50000 + 30000 * std::fabs(std::sin(i * 0.23)) + (i % 17) * 2000;
        const int back = count - 1 - i;
        char date[32];
        if (minutes) {
            const int step = std::stoi(period.substr(1));
            const int slot = back * step;
            const int day = 17 - slot / 240;
            int minute = 240 - slot % 240;
            const int clock = minute <= 120 ? 9 * 60 + 30 + minute : 13 * 60 + minute - 120;
            std::snprintf(date, sizeof date, "202412%02d%02d%02d", std::max(1, day), clock / 60, clock % 60);
        } else {
            const int days = period == "week" ? back * 7 : period == "month" ? back * 30 : back;
            const QDate d = QDate(2024, 12, 17).addDays(-days);
            std::snprintf(date, sizeof date, "%s", d.toString(QStringLiteral("yyyy-MM-dd")).toStdString().c_str());
        }
        char row[160];
        std::snprintf(row, sizeof row, R"(%s["%s","%.2f","%.2f","%.2f","%.2f","%.0f"])", i ? "," : "", date, open, close,
                      high, low, vol);
        rows += row;
    }
    return rows;
}

TestReply runner_kline(const Hit& h, const std::string& member_prefix)
{
    const QStringList p = QString::fromStdString(runner_param(h.target, "param")).split(',');
    if (p.size() < 2)
        return TestReply::text("{}", 400, "Bad Request");
    const std::string code = p[0].toStdString();
    const std::string period = p[1].toStdString();
    const int count = std::min(640, std::max(120, p.value(p.size() > 4 ? 4 : 3).toInt()));
    return TestReply::text(R"({"data":{")" + code + R"(":{")" + member_prefix + period + R"(":[)"
                           + runner_bars(code, period, count) + "]}}}");
}

void runner_write(const QString& path, const std::string& text)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(text.data(), static_cast<qint64>(text.size()));
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: fake_market_runner <data folder>\n");
        return 2;
    }
    const brindle::testnet::TestPki& pki = brindle::testnet::trusted_test_pki();
    FakeMarket market;
    market.on("tq8", runner_quotes);
    market.on("tq", runner_quotes);
    market.on("tfq", [](const Hit& h) { return runner_kline(h, "qfq"); });
    market.on("tc", [](const Hit& h) {
        if (h.target.find("/minute/query") != std::string::npos)
            return runner_minute(h);
        return runner_kline(h, h.target.find("mkline") != std::string::npos ? "" : "qfq");
    });
    const brindle::MarketEndpoints e = market.endpoints();
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    std::string json = "{";
    const std::pair<const char*, QString> roles[] = {
        {"tencent_quote_utf8", e.tencent_quote_utf8}, {"tencent_quote", e.tencent_quote},
        {"tencent_chart", e.tencent_chart},           {"tencent_chart_web", e.tencent_chart_web},
        {"tencent_fq_proxy", e.tencent_fq_proxy},     {"tencent_search", e.tencent_search},
        {"eastmoney_quote", e.eastmoney_quote},       {"eastmoney_history", e.eastmoney_history},
        {"sina_quote", e.sina_quote},                 {"sina_quotes", e.sina_quotes},
        {"sina_futures", e.sina_futures}};
    for (const auto& [name, url] : roles)
        json += std::string(json.size() > 1 ? "," : "") + "\"" + name + "\":\"" + url.toStdString() + "\"";
    runner_write(dir.filePath(QStringLiteral("market_endpoints.json")), json + "}");
    runner_write(dir.filePath(QStringLiteral("market_watchlist.json")),
                 R"([{"key":"sh600519","name":"贵州茅台","code":"600519"},)"
                 R"({"key":"sz000001","name":"平安银行","code":"000001"},)"
                 R"({"key":"sh000001","name":"上证指数","code":"000001"}])");
    std::printf("BRINDLECAL_CA_BUNDLE=%s\n", pki.ca_cert.c_str());
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    market.stop();
    return 0;
}
