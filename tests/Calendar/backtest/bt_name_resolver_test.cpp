#include "Calendar/backtest/bt_name_resolver.h"
#include "Calendar/core/crash_log.h"
#include "Calendar/marketdata/market_quotes.h"
#include "support/temp_data_dir.h"

#include <QDateTime>
#include <QFile>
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
            if (failure_)
                throw std::runtime_error(failure_);
            QuoteMap reply;
            for (const QString& key : keys)
                if (names_.contains(key))
                    reply[key].name = names_.value(key);
            return reply;
        };
    }
    // With a failure text, every request fails with it.
    void release(const char* failure = nullptr)
    {
        std::lock_guard lock(mutex_);
        released_ = true;
        failure_ = failure;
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
    const char* failure_ = nullptr;
};

TEST(BtNameResolver, AnswersAtOnceAndRelabelsWhenTheReplyArrives)
{
    HeldQuotes quotes;
    quotes.names_.insert(QStringLiteral("sz000001"), QStringLiteral("平安银行"));
    BtNameResolver resolver(
        [] {
            return std::vector<WatchItem>{{"sh600519", "贵州茅台", "600519", false}};
        },
        quotes.fetch());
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

// Offline no quote source answers: the names stay empty, nothing is logged,
// and the codes are asked again later.
TEST(BtNameResolver, UnresolvedCodesAreAskedAgainLater)
{
    test::TempDataDir data;
    HeldQuotes quotes;
    BtNameResolver resolver({}, quotes.fetch());
    QSignalSpy answered(&resolver, &BtNameResolver::lookup_answered);
    QSignalSpy changed(&resolver, &BtNameResolver::names_changed);
    quotes.release(MARKET_NO_QUOTES_ERROR);
    resolver._bt_resolve_names({QStringLiteral("300750")});
    ASSERT_TRUE(answered.wait(10000));
    EXPECT_EQ(changed.count(), 0);
    resolver._bt_resolve_names({QStringLiteral("300750")});
    ASSERT_TRUE(quotes.wait_asked(2));
    EXPECT_EQ(resolver.cached_name(QStringLiteral("300750")), "");
    EXPECT_EQ(quotes.asked()[1], (QStringList{"sz300750"}));
    EXPECT_FALSE(QFile::exists(data.file(QStringLiteral("crash.log"))));
}

TEST(BtNameResolver, AnyOtherLookupFailureIsLogged)
{
    test::TempDataDir data;
    // Past the one-minute limit of any entry another test wrote.
    _set_crash_log_clock({[] { return 1e9; }, [] { return QDateTime::currentDateTime(); }});
    HeldQuotes quotes;
    BtNameResolver resolver({}, quotes.fetch());
    QSignalSpy answered(&resolver, &BtNameResolver::lookup_answered);
    quotes.release("unexpected reply");
    resolver._bt_resolve_names({QStringLiteral("300750")});
    ASSERT_TRUE(answered.wait(10000));
    EXPECT_TRUE(QString::fromUtf8(test::read_bytes(data.file(QStringLiteral("crash.log"))))
                    .contains(QStringLiteral("unexpected reply")));
    resolver.stop();
    _set_crash_log_clock({});
}

} // namespace
