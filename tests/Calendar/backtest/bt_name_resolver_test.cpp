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
#include <memory>
#include <mutex>

using namespace brindle;

namespace {

// A quote provider that holds every request until released, and records
// what it was asked. Its state lives as long as any fetch made from it: a
// resolver that goes leaves its lookup thread to end on its own, which may be
// after the test.
class HeldQuotes {
public:
    BtQuoteFetch fetch()
    {
        return [state = state_](const QStringList& keys) {
            std::unique_lock lock(state->mutex);
            state->asked.push_back(keys);
            state->cv.notify_all();
            state->cv.wait(lock, [&] { return state->released; });
            if (state->failure)
                throw std::runtime_error(state->failure);
            QuoteMap reply;
            for (const QString& key : keys)
                if (state->names.contains(key))
                    reply[key].name = state->names.value(key);
            return reply;
        };
    }
    void name(const QString& key, const QString& name)
    {
        std::lock_guard lock(state_->mutex);
        state_->names.insert(key, name);
    }
    // With a failure text, every request fails with it.
    void release(const char* failure = nullptr)
    {
        std::lock_guard lock(state_->mutex);
        state_->released = true;
        state_->failure = failure;
        state_->cv.notify_all();
    }
    std::vector<QStringList> asked()
    {
        std::lock_guard lock(state_->mutex);
        return state_->asked;
    }
    bool wait_asked(std::size_t n)
    {
        std::unique_lock lock(state_->mutex);
        return state_->cv.wait_for(lock, std::chrono::seconds(10), [&] { return state_->asked.size() >= n; });
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable cv;
        std::vector<QStringList> asked;
        bool released = false;
        const char* failure = nullptr;
        QHash<QString, QString> names;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

TEST(BtNameResolver, AnswersAtOnceAndRelabelsWhenTheReplyArrives)
{
    HeldQuotes quotes;
    quotes.name(QStringLiteral("sz000001"), QStringLiteral("平安银行"));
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
