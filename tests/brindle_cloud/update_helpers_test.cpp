#include "brindle_cloud/cloud_config.h"
#include "brindle_cloud/cloud_module.h"
#include "brindle_cloud/update_address.h"
#include "brindle_cloud/update_settings.h"
#include "brindle_cloud/update_slot.h"
#include "brindle_cloud/version_text.h"
#include "cloud_fixture.h"
#include "support_net/scoped_env.h"

#include <QDesktopServices>
#include <QUrl>
#include <ctime>

using namespace brindle;
using namespace brindle::cloud;
using brindle::testnet::ScopedEnv;

namespace {

TEST(VersionText, TuplesCountDigitRunsByValue)
{
    struct Case {
        QString text;
        VersionTuple tuple;
    };
    const Case cases[] = {
        {QStringLiteral("1.0.10"), {"1", "0", "10"}},
        {QStringLiteral("V2.3-rc1"), {"2", "3", "1"}},
        {QStringLiteral("1.2.3.4.5"), {"1", "2", "3", "4"}},
        {QStringLiteral("1.01"), {"1", "1"}},
        {QStringLiteral("00.000"), {"0", "0"}},
        {QStringLiteral(""), {}},
        {QStringLiteral("beta"), {}},
        {QStringLiteral("１．２.３"), {"1", "2", "3"}}, // full-width digits count by value
        {QStringLiteral("v１0"), {"10"}},
        {QStringLiteral("123456789012345678901234567890.1"), {"123456789012345678901234567890", "1"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(_ver_tuple(c.text), c.tuple) << c.text.toStdString();
}

TEST(VersionText, NewerIsDecidedByNumbersNeverByText)
{
    struct Case {
        const char* latest;
        const char* current;
        bool newer;
    };
    const Case cases[] = {
        {"1.0.10", "1.0.9", true},
        {"1.0.9", "1.0.10", false},
        {"1.0.2", "1.0.2", false},
        {"1.0.2.0", "1.0.2", true},
        {"1.01", "1.1", false},
        {"", "1.0.2", false},
        {"1.0.3", "", true},
        {"no digits", "", false},
        {"１.０.３", "1.0.2", true},
        {"1.2.3.4.9", "1.2.3.4.5", false}, // only four runs count
        {"1.2.3.5.0", "1.2.3.4.9", true},
        {"123456789012345678901234567891", "123456789012345678901234567890", true},
        {"99999999999999999999999999999", "123456789012345678901234567890", false},
        {"1.000000000000000000000000000002", "1.1", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(is_newer_version(QString::fromUtf8(c.latest), QString::fromUtf8(c.current)), c.newer)
            << c.latest << " vs " << c.current;
}

TEST(VersionText, PlainVersionTextIsAsciiDigitsAndDots)
{
    EXPECT_TRUE(is_plain_version_text(QStringLiteral("1.0.3")));
    EXPECT_FALSE(is_plain_version_text(QString()));
    EXPECT_FALSE(is_plain_version_text(QStringLiteral("1.0/3")));
    EXPECT_FALSE(is_plain_version_text(QStringLiteral("..\\1")));
    EXPECT_FALSE(is_plain_version_text(QStringLiteral("１.0")));
}

// Draws always the lower or the upper bound, and records what was asked.
struct BoundSource {
    bool upper = false;
    int calls = 0;
    long long lo = -1;
    long long hi = -1;
    RandomSource source()
    {
        return [this](long long a, long long b) {
            ++calls;
            lo = a;
            hi = b;
            return upper ? b : a;
        };
    }
};

QDateTime at(int y, int mo, int d, int h, int mi, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms));
}

TEST(AutoUpdateSlot, FallsInsideTheDailyWindow)
{
    struct Case {
        QDateTime now;
        bool upper;
        QDateTime expected;
    };
    const Case cases[] = {
        {at(2026, 5, 6, 6, 30), false, at(2026, 5, 6, 8, 0)},
        {at(2026, 5, 6, 8, 0), false, at(2026, 5, 6, 8, 0)},
        {at(2026, 5, 6, 10, 15, 30), false, at(2026, 5, 6, 10, 15, 30)},
        {at(2026, 5, 6, 17, 0), false, at(2026, 5, 7, 8, 0)},
        {at(2026, 1, 31, 23, 59), false, at(2026, 2, 1, 8, 0)},
        {at(2026, 2, 28, 17, 30), false, at(2026, 3, 1, 8, 0)},
        {at(2026, 12, 31, 18, 0), false, at(2027, 1, 1, 8, 0)},
        {at(2026, 5, 6, 6, 30), true, at(2026, 5, 6, 16, 59, 59)},
        {at(2026, 5, 6, 10, 0), true, at(2026, 5, 6, 16, 59, 59)},
        {at(2026, 5, 6, 20, 0), true, at(2026, 5, 7, 16, 59, 59)},
        {at(2026, 12, 31, 20, 0), true, at(2027, 1, 1, 16, 59, 59)},
        {at(2026, 5, 6, 16, 59, 59, 500), true, at(2026, 5, 6, 16, 59, 59, 500)},
        {at(2026, 5, 6, 10, 15, 30, 250), false, at(2026, 5, 6, 10, 15, 30, 250)},
    };
    for (const Case& c : cases) {
        BoundSource rng{c.upper};
        EXPECT_EQ(auto_update_slot(c.now, rng.source()), c.expected) << c.now.toString(Qt::ISODateWithMs).toStdString();
        EXPECT_EQ(rng.calls, 1) << "exactly one draw";
        EXPECT_EQ(rng.lo, 0);
    }
}

TEST(AutoUpdateSlot, DrawsOverTheWholeSecondsLeft)
{
    BoundSource rng;
    auto_update_slot(at(2026, 5, 6, 16, 59, 59, 500), rng.source());
    EXPECT_EQ(rng.hi, 0) << "span is at least 1, so the only draw is 0";
    auto_update_slot(at(2026, 5, 6, 6, 0), rng.source());
    EXPECT_EQ(rng.hi, 9 * 3600 - 1);
    auto_update_slot(at(2026, 5, 6, 16, 0, 0, 600), rng.source());
    EXPECT_EQ(rng.hi, 3598) << "the fraction of a second is dropped from the span";

    for (int i = 0; i < 200; ++i) { // the shared source stays inside the window
        const QDateTime slot = auto_update_slot(at(2026, 5, 6, 12, 0));
        EXPECT_GE(slot, at(2026, 5, 6, 12, 0));
        EXPECT_LT(slot, at(2026, 5, 6, 17, 0));
    }
}

// A zone whose clocks change inside the window: forward at 10:00 on the last
// Sunday of March, back at 12:00 on the last Sunday of October.
class ShiftingZone {
public:
    ShiftingZone() : tz_("TZ", std::string("XST-1XDT,M3.5.0/10,M10.5.0/12")) { tzset(); }
    ~ShiftingZone() { tzset_after_restore(); }

private:
    static void tzset_after_restore() { tzset(); }
    ScopedEnv tz_;
};

TEST(AutoUpdateSlot, KeepsToTheWallClockOnDaylightSavingDays)
{
    ShiftingZone zone;
    ASSERT_NE(at(2026, 3, 29, 9, 0).offsetFromUtc(), at(2026, 3, 29, 12, 0).offsetFromUtc())
        << "the test zone is in effect";
    for (const QDate day : {QDate(2026, 3, 29), QDate(2026, 10, 25)}) {
        for (const bool upper : {false, true}) {
            BoundSource rng{upper};
            const QDateTime slot = auto_update_slot(QDateTime(day, QTime(6, 30)), rng.source());
            EXPECT_EQ(rng.hi, 9 * 3600 - 1) << "nine hours of wall clock, whatever the real length";
            EXPECT_EQ(slot.date(), day);
            EXPECT_EQ(slot.time(), upper ? QTime(16, 59, 59) : QTime(8, 0)) << day.toString().toStdString();
        }
        BoundSource rng{true};
        const QDateTime next = auto_update_slot(QDateTime(day.addDays(-1), QTime(21, 0)), rng.source());
        EXPECT_EQ(next, QDateTime(day, QTime(16, 59, 59)));
    }
}

class UpdateSettingsTest : public test::CloudFixture { };

TEST_F(UpdateSettingsTest, SwitchAndPromptedVersionKeepTheOtherKeys)
{
    EXPECT_TRUE(auto_update_enabled()) << "no file: on";
    EXPECT_TRUE(get_prompted_version().isEmpty());
    _save_cloud_config(Json{{"account", "bob"}, {"username", "Bob"}, {"extra", Json::array({1, 2})}});
    EXPECT_TRUE(auto_update_enabled()) << "no key: on";

    set_auto_update_enabled(false);
    EXPECT_FALSE(auto_update_enabled());
    set_prompted_version(QStringLiteral("1.0.3"));
    EXPECT_EQ(get_prompted_version(), QStringLiteral("1.0.3"));
    const Json cfg = _load_cloud_config();
    EXPECT_EQ(cfg["auto_update"], Json(false));
    EXPECT_EQ(cfg["account"], "bob");
    EXPECT_EQ(cfg["extra"], Json::array({1, 2}));
    EXPECT_EQ(get_account(), QStringLiteral("bob"));

    set_prompted_version(QString());
    EXPECT_EQ(_load_cloud_config()["prompted_version"], "");
    EXPECT_TRUE(get_prompted_version().isEmpty());
    set_auto_update_enabled(true);
    EXPECT_TRUE(auto_update_enabled());
}

TEST_F(UpdateSettingsTest, SwitchReadsStoredValuesByTheirTruth)
{
    const std::pair<Json, bool> cases[] = {
        {Json(nullptr), true}, {Json(0), false}, {Json(""), false},    {Json::array(), false},
        {Json("no"), true},    {Json(1), true},  {Json(false), false},
    };
    for (const auto& [value, on] : cases) {
        _save_cloud_config(Json{{"auto_update", value}});
        EXPECT_EQ(auto_update_enabled(), on) << value.dump();
    }
    test::write_bytes(data_file(QStringLiteral("cloud_config.json")), "[1, 2]");
    EXPECT_TRUE(auto_update_enabled()) << "a file that is no object reads as empty";
    set_auto_update_enabled(false);
    EXPECT_FALSE(auto_update_enabled());
}

TEST(PickUpdateUrl, PrefersAnInstallerThatIsNoArchive)
{
    struct Case {
        Json info;
        QString expected;
    };
    const Case cases[] = {
        {Json{{"installer_url", "https://h/setup.exe"}, {"url", "https://h/page"}},
         QStringLiteral("https://h/setup.exe")},
        {Json{{"installer_url", "https://h/a/SETUP.ZIP?x=1"}, {"url", "https://h/page"}},
         QStringLiteral("https://h/page")},
        {Json{{"installer_url", "ftp://h/setup.exe"}}, QString()},
        {Json{{"url", " HTTPS://H/Setup.exe\t"}}, QStringLiteral("HTTPS://H/Setup.exe")},
        {Json(nullptr), QString()},
        {Json::object(), QString()},
        {Json::array({"https://h/x.exe"}), QString()},
        {Json{{"installer_url", "https://h/a.zip#top"}}, QStringLiteral("https://h/a.zip#top")},
        {Json{{"installer_url", "https://h/a.zip"}, {"url", "https://h/b.Zip?dl=1"}}, QString()},
        {Json{{"installer_url", 5}, {"url", "http://h/x"}}, QStringLiteral("http://h/x")},
        {Json{{"installer_url", ""}, {"url", "   "}}, QString()},
        {Json{{"installer_url", "https://h/download.php?f=a.zip"}}, QStringLiteral("https://h/download.php?f=a.zip")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(_pick_update_url(c.info), c.expected) << c.info.dump();
}

class UrlCatcher : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UrlCatcher)
public:
    UrlCatcher() = default;
    QList<QUrl> opened_;
public slots:
    void open(const QUrl& url) { opened_.append(url); }
};

TEST(OpenDownloadPage, HandsOnlyWebAddressesToTheBrowser)
{
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("ftp"), &catcher, "open");
    {
        ScopedEnv page("BRINDLECAL_DOWNLOAD_PAGE", std::string("https://example.test/dl"));
        EXPECT_TRUE(open_download_page(QStringLiteral("  ")));
        EXPECT_TRUE(open_download_page(QStringLiteral(" https://example.test/v1.0.3 ")));
        EXPECT_FALSE(open_download_page(QStringLiteral("ftp://example.test/x.exe")));
    }
    {
        ScopedEnv page("BRINDLECAL_DOWNLOAD_PAGE", std::string("ftp://example.test/dl"));
        EXPECT_FALSE(open_download_page()) << "the download page setting is tested as well";
    }
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("ftp"));
    ASSERT_EQ(catcher.opened_.size(), 2);
    EXPECT_EQ(catcher.opened_[0], QUrl(QStringLiteral("https://example.test/dl")));
    EXPECT_EQ(catcher.opened_[1], QUrl(QStringLiteral("https://example.test/v1.0.3")));
}

} // namespace

#include "update_helpers_test.moc"
