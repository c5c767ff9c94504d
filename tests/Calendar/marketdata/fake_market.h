#pragma once
// One local HTTPS server standing in for every market service. Each host
// role of MarketEndpoints gets its own path prefix ("/tq8" for the Tencent
// UTF-8 quote host, "/tcw" for the chart host's web mirror, ...), so a test
// scripts every source apart: a body, an error status, a hang, an empty or
// a garbage answer.
#include <QString>

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "Calendar/marketdata/market_endpoints.h"
#include "support_net/test_http_server.h"
#include "support_net/trusted_test_pki.h"

namespace brindle::testmarket {

struct Hit {
    std::string role;   // the path prefix without "/"
    std::string target; // the rest of the path with its query
    std::string referer;
    std::chrono::steady_clock::time_point at;
};

class FakeMarket {
public:
    using Answer = std::function<testnet::TestReply(const Hit&)>;

    FakeMarket() : server_(testnet::trusted_test_pki().valid.cert, testnet::trusted_test_pki().valid.key)
    {
        server_.set_handler([this](const testnet::TestRequest& r) { return serve(r); });
    }

    MarketEndpoints endpoints() const
    {
        const QString base = QString::fromStdString(server_.url(""));
        MarketEndpoints e;
        e.tencent_quote_utf8 = base + "/tq8";
        e.tencent_quote = base + "/tq";
        e.tencent_chart = base + "/tc";
        e.tencent_chart_web = base + "/tcw";
        e.tencent_fq_proxy = base + "/tfq";
        e.tencent_search = base + "/ts";
        e.eastmoney_quote = base + "/emq";
        e.eastmoney_history = base + "/emh";
        e.sina_quote = base + "/sq";
        e.sina_quotes = base + "/sqs";
        e.sina_futures = base + "/sf";
        e.eastmoney_referer = "https://em.referer.test";
        e.sina_referer = "https://sina.referer.test";
        return e;
    }

    // Scripts one role; roles without a script answer 404.
    void on(const std::string& role, Answer answer)
    {
        std::lock_guard lock(mutex_);
        answers_[role] = std::move(answer);
    }
    // Scripts every role alike (a market where all sources misbehave).
    void on_every_role(const Answer& answer)
    {
        for (const char* role : {"tq8", "tq", "tc", "tcw", "tfq", "ts", "emq", "emh", "sq", "sqs", "sf"})
            on(role, answer);
    }
    void on(const std::string& role, const std::string& body, int status = 200)
    {
        on(role,
           [body, status](const Hit&) { return testnet::TestReply::text(body, status, status == 200 ? "OK" : "Err"); });
    }
    void hang(const std::string& role, int ms = 60000)
    {
        on(role, [ms](const Hit&) {
            testnet::TestReply r = testnet::TestReply::text("late");
            r.delay_ms = ms;
            return r;
        });
    }

    std::vector<Hit> hits() const
    {
        std::lock_guard lock(mutex_);
        return hits_;
    }
    std::vector<std::string> roles() const
    {
        std::vector<std::string> out;
        for (const Hit& h : hits())
            out.push_back(h.role);
        return out;
    }
    std::vector<Hit> hits_of(const std::string& role) const
    {
        std::vector<Hit> out;
        for (const Hit& h : hits())
            if (h.role == role)
                out.push_back(h);
        return out;
    }
    void clear()
    {
        std::lock_guard lock(mutex_);
        hits_.clear();
    }
    void stop() { server_.stop(); }

private:
    testnet::TestReply serve(const testnet::TestRequest& r)
    {
        Hit hit;
        const auto slash = r.target.find('/', 1);
        hit.role = r.target.substr(1, slash == std::string::npos ? std::string::npos : slash - 1);
        hit.target = slash == std::string::npos ? std::string() : r.target.substr(slash);
        hit.referer = r.header("Referer");
        hit.at = std::chrono::steady_clock::now();
        Answer answer;
        {
            std::lock_guard lock(mutex_);
            hits_.push_back(hit);
            const auto it = answers_.find(hit.role);
            if (it != answers_.end())
                answer = it->second;
        }
        if (!answer)
            return testnet::TestReply::text("not here", 404, "Not Found");
        return answer(hit);
    }

    testnet::TestHttpServer server_;
    mutable std::mutex mutex_;
    std::map<std::string, Answer> answers_;
    std::vector<Hit> hits_;
};

} // namespace brindle::testmarket
