// Test-only: serves every market source from one local HTTPS server until
// standard input closes, so the real program's quote page and chart window
// can be driven by hand or by a script. Writes "market_endpoints.json" and an
// eight-entry "market_watchlist.json" into the data folder given as the
// argument, and prints the CA file to trust as "BRINDLECAL_CA_BUNDLE=<file>".
// Quotes, search hints, intraday minutes and K-lines of every period are
// made up here, the same for every run; each intraday answer for a code
// reaches ten minutes further into the day than the one before. A fault
// named as the second argument is every source's answer instead.
#include "Calendar/marketdata/fake_market.h"
#include "support_net/faulty_replies.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <cmath>
#include <cstdio>
#include <functional>
#include <iostream>
#include <map>
#include <mutex>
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

struct RunnerStock {
    const char* key;
    const char* name;
    const char* initials; // the pinyin initials a search also matches
    double base;          // previous close
};

const RunnerStock kRunnerStocks[] = {
    {"sh600519", "贵州茅台", "gzmt", 1500.0},  {"sz000001", "平安银行", "payh", 11.0},
    {"sh000001", "上证指数", "szzs", 3300.0},  {"sh601318", "中国平安", "zgpa", 48.0},
    {"sz300750", "宁德时代", "ndsd", 210.0},   {"sh600036", "招商银行", "zsyh", 35.0},
    {"sz000858", "五粮液", "wly", 140.0},      {"sh601398", "工商银行", "gsyh", 5.8},
    {"sz002594", "比亚迪", "byd", 260.0},      {"sh600900", "长江电力", "cjdl", 28.0},
    {"sz399001", "深证成指", "szcz", 10500.0}, {"sh000300", "沪深300", "hs300", 3900.0},
};

const RunnerStock* runner_stock(const std::string& key)
{
    for (const RunnerStock& s : kRunnerStocks)
        if (key == s.key)
            return &s;
    return nullptr;
}

double runner_base_price(const std::string& key)
{
    const RunnerStock* s = runner_stock(key);
    return s ? s->base : 20.0;
}

// Every code its own name: the known ones by the table, others by their digits.
std::string runner_name(const std::string& key)
{
    if (const RunnerStock* s = runner_stock(key))
        return s->name;
    return "样本" + (key.size() >= 6 ? key.substr(key.size() - 6) : key);
}

// A phase of its own per code, so that curves and changes differ.
double runner_phase(const std::string& key)
{
    return static_cast<double>(std::hash<std::string>{}(key) % 628) / 100.0;
}

// How many intraday series each code has been served: every answer reaches
// a few minutes further into the day, so a refresh visibly moves a chart.
std::mutex runner_minute_lock;
std::map<std::string, int> runner_minute_served;

TestReply runner_quotes(const Hit& h)
{
    const auto at = h.target.find("q=");
    const std::string list = at == std::string::npos ? "" : h.target.substr(at + 2, h.target.find('&', at) - at - 2);
    std::string out;
    for (const QString& key : QString::fromStdString(list).split(',')) {
        if (key.isEmpty())
            continue;
        const std::string k = key.toStdString();
        const double base = runner_base_price(k);
        const double pct = 2.5 * std::sin(runner_phase(k));
        const double price = base * (1 + pct / 100);
        QStringList f;
        for (int i = 0; i < 50; ++i)
            f << "0";
        f[1] = QString::fromStdString(runner_name(k));
        f[2] = key.right(6);
        f[3] = QString::number(price, 'f', 2);
        f[4] = QString::number(base, 'f', 2);
        f[31] = QString::number(price - base, 'f', 2);
        f[32] = QString::number(pct, 'f', 2);
        f[38] = QString::number(0.4 + std::fabs(std::cos(runner_phase(k))), 'f', 2);
        f[49] = QString::number(0.7 + std::fabs(std::sin(runner_phase(k) * 2)), 'f', 2);
        out += QStringLiteral("v_%1=\"%2\";\n").arg(key, f.join('~')).toStdString();
    }
    return TestReply::text(out);
}

// The search host's hint list: code, name or initials containing the word.
TestReply runner_search(const Hit& h)
{
    const auto at = h.target.find("q=");
    const std::string raw = at == std::string::npos ? "" : h.target.substr(at + 2, h.target.find('&', at) - at - 2);
    const QString kw = QUrl::fromPercentEncoding(QByteArray::fromStdString(raw)).trimmed().toLower();
    QStringList hits;
    for (const RunnerStock& s : kRunnerStocks) {
        const std::string key = s.key;
        const QString market = QString::fromStdString(key.substr(0, 2));
        const QString code = QString::fromStdString(key.substr(2));
        const QString name = QString::fromUtf8(s.name);
        if (!kw.isEmpty() && (code.contains(kw) || name.contains(kw) || QString::fromLatin1(s.initials).contains(kw)))
            hits << QStringLiteral("%1~%2~%3~%4~GP-A").arg(market, code, name, QString::fromLatin1(s.initials));
    }
    return TestReply::text("v_hint=\"" + (hits.isEmpty() ? std::string("N") : hits.join('^').toStdString()) + "\"");
}

// One trading day, 09:30-11:30 and 13:00-15:00, a slow wave with a drift;
// each answer for a code runs ten minutes further than the one before.
TestReply runner_minute(const Hit& h)
{
    const std::string code = runner_param(h.target, "code");
    const double base = runner_base_price(code);
    const double phase = runner_phase(code);
    int served = 0;
    {
        std::lock_guard lock(runner_minute_lock);
        served = runner_minute_served[code]++;
    }
    const int minutes = std::min(241, 150 + 10 * served);
    std::string rows;
    double vol = 0;
    double amount = 0;
    int i = 0;
    for (int m = 9 * 60 + 30; m <= 15 * 60 && i < minutes; ++m) {
        if (m > 11 * 60 + 30 && m < 13 * 60)
            continue;
        const double price = base * (1 + 0.012 * std::sin(phase + i / 25.0) + 0.00008 * i);
        const double v = 800 + 600 * std::fabs(std::sin(i / 7.0)) + (i < 20 ? 2000 : 0);
        vol += v;
        amount += v * 100 * price;
        char line[96];
        std::snprintf(line, sizeof line, "%s\"%02d%02d %.2f %.0f %.0f\"", i ? "," : "", m / 60, m % 60, price, vol,
                      amount);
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
        std::snprintf(row, sizeof row, R"(%s["%s","%.2f","%.2f","%.2f","%.2f","%.0f"])", i ? "," : "", date, open,
                      close, high, low, vol);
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

} // namespace

int main(int argc, char** argv)
{
    const brindle::testnet::ServerFault* fault = argc > 2 ? brindle::testnet::server_fault(argv[2]) : nullptr;
    if (argc < 2 || (argc > 2 && !fault)) {
        std::fprintf(stderr, "usage: fake_market_runner <data folder> [stall|trickle|cut|garbage|endless|status]\n");
        return 2;
    }
    const brindle::testnet::TestPki& pki = brindle::testnet::trusted_test_pki();
    FakeMarket market;
    market.on("tq8", runner_quotes);
    market.on("tq", runner_quotes);
    market.on("ts", runner_search);
    market.on("tfq", [](const Hit& h) { return runner_kline(h, "qfq"); });
    market.on("tc", [](const Hit& h) {
        if (h.target.find("/minute/query") != std::string::npos)
            return runner_minute(h);
        return runner_kline(h, h.target.find("mkline") != std::string::npos ? "" : "qfq");
    });
    // A fault, when named, is every source's only answer.
    if (fault)
        market.on_every_role([fault](const Hit&) { return fault->reply; });
    const brindle::MarketEndpoints e = market.endpoints();
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    std::string json = "{";
    const std::pair<const char*, QString> roles[] = {{"tencent_quote_utf8", e.tencent_quote_utf8},
                                                     {"tencent_quote", e.tencent_quote},
                                                     {"tencent_chart", e.tencent_chart},
                                                     {"tencent_chart_web", e.tencent_chart_web},
                                                     {"tencent_fq_proxy", e.tencent_fq_proxy},
                                                     {"tencent_search", e.tencent_search},
                                                     {"eastmoney_quote", e.eastmoney_quote},
                                                     {"eastmoney_history", e.eastmoney_history},
                                                     {"sina_quote", e.sina_quote},
                                                     {"sina_quotes", e.sina_quotes},
                                                     {"sina_futures", e.sina_futures}};
    for (const auto& [name, url] : roles)
        json += std::string(json.size() > 1 ? "," : "") + "\"" + name + "\":\"" + url.toStdString() + "\"";
    runner_write(dir.filePath(QStringLiteral("market_endpoints.json")), json + "}");
    std::string watch = "[";
    for (int i = 0; i < 8; ++i) {
        const RunnerStock& st = kRunnerStocks[i];
        watch += std::string(i ? "," : "") + R"({"key":")" + st.key + R"(","name":")" + st.name + R"(","code":")"
            + std::string(st.key).substr(2) + "\"}";
    }
    runner_write(dir.filePath(QStringLiteral("market_watchlist.json")), watch + "]");
    std::printf("BRINDLECAL_CA_BUNDLE=%s\n", pki.ca_cert.c_str());
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line)) { }
    market.stop();
    return 0;
}
