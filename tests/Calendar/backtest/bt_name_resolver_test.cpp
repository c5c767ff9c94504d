#include "Calendar/backtest/bt_name_resolver.h"

#include <QSignalSpy>
#include <QThread>
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

using namespace brindle;

namespace {

// A quote provider that holds every request until released, and records
// what it was asked.
class HeldQuotes {
public:
    BtQuoteFetch fetch()
    {
        return [this](const QStringList& keys) {
            std::unique_lock lock(mutex_);
            asked_.push_back(keys);
            cv_.notify_all();
            cv_.wait(lock, [this] { return released_; });
            if (fail_)
                throw std::runtime_error("所有行情数据源均不可用");
            QuoteMap reply;
            for (const QString& key : keys)
                if (names_.contains(key))
                    reply[key].name = names_.value(key);
            return reply;
        };
    }
    void release(bool fail = false)
    {
        std::lock_guard lock(mutex_);
        released_ = true;
        fail_ = fail;
        cv_.notify_all();
    }
    std::vector<QStringList> asked()
    {
        std::lock_guard lock(mutex_);
        return asked_;
    }
    bool wait_asked(std::size_t n)
    {
        std::unique_lock lock(mutex_);
        return cv_.wait_for(lock, std::chrono::seconds(10), [&] { return asked_.size() >= n; });
    }

    QHash<QString, QString> names_;

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<QStringList> asked_;
    bool released_ = false;
    bool fail_ = false;
};

TEST(BtNameResolver, AnswersAtOnceAndRelabelsWhenTheReplyArrives)
{
    HeldQuotes quotes;
    quotes.names_.insert(QStringLiteral("sz000001"), QStringLiteral("平安银行"));
    BtNameResolver resolver(
        [] { return std::vector<WatchItem>{{"sh600519", "贵州茅台", "600519", false}}; }, quotes.fetch());
    QSignalSpy changed(&resolver, &BtNameResolver::names_changed);

    const QHash<QString, QString> first =
        resolver._bt_resolve_names({QStringLiteral("600519"), QStringLiteral("000001")});
    EXPECT_EQ(first.value(QStringLiteral("600519")), "贵州茅台");
    EXPECT_EQ(first.value(QStringLiteral("000001")), "");
    ASSERT_TRUE(quotes.wait_asked(1));
    // Asked again while the request is out: no second request for the same key.
    resolver._bt_resolve_names({QStringLiteral("000001")});

    quotes.release();
    ASSERT_TRUE(changed.wait(10000));
    EXPECT_EQ(resolver.cached_name(QStringLiteral("000001")), "平安银行");
    EXPECT_EQ(resolver._bt_resolve_names({QStringLiteral("000001")}).value(QStringLiteral("000001")), "平安银行");
    EXPECT_EQ(quotes.asked(), (std::vector<QStringList>{{"sz000001"}}));
}

TEST(BtNameResolver, UnresolvedCodesAreAskedAgainLater)
{
    HeldQuotes quotes;
    BtNameResolver resolver({}, quotes.fetch());
    QSignalSpy answered(&resolver, &BtNameResolver::lookup_answered);
    QSignalSpy changed(&resolver, &BtNameResolver::names_changed);
    quotes.release(true);
    resolver._bt_resolve_names({QStringLiteral("300750")});
    ASSERT_TRUE(answered.wait(10000));
    EXPECT_EQ(changed.count(), 0);
    resolver._bt_resolve_names({QStringLiteral("300750")});
    ASSERT_TRUE(quotes.wait_asked(2));
    EXPECT_EQ(resolver.cached_name(QStringLiteral("300750")), "");
    EXPECT_EQ(quotes.asked()[1], (QStringList{"sz300750"}));
}

} // namespace
