#include "Calendar/hotkeys/dbl_ctrl_filter.h"
#include "Calendar/hotkeys/dbl_ctrl_hook.h"

#include "support/fake_raw_key_feed.h"

#include <QApplication>
#include <QLineEdit>
#include <QShortcut>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

namespace brindle {
namespace {

constexpr unsigned kCtrlKey = DblCtrlHook::VK_CONTROL;
constexpr unsigned KEY_C = 0x43;

// A hook driven through feed() on a hand-set clock.
struct FeedRig {
    double now = 100.0;
    int fired = 0;
    DblCtrlHook hook{[this] { ++fired; }, std::make_shared<FakeRawKeyFeed>(), [this] { return now; }};

    // A clean tap whose release happens at `release_at`.
    bool tap(double release_at, unsigned vk = kCtrlKey)
    {
        hook.feed("down", vk);
        now = release_at;
        return hook.feed("up", vk);
    }
};

TEST(DblCtrlRecognition, TwoReleasesWithinTheWindowFireBoundIncluded)
{
    FeedRig rig;
    EXPECT_FALSE(rig.tap(100.00));
    EXPECT_TRUE(rig.tap(100.45));
    EXPECT_FALSE(rig.hook.recognizer().state().armed);
    EXPECT_EQ(rig.hook.recognizer().state().last_rel, 0.0);
    EXPECT_EQ(rig.fired, 1);

    FeedRig late;
    EXPECT_FALSE(late.tap(100.00));
    EXPECT_FALSE(late.tap(100.46)); // too late, but arms again
    EXPECT_TRUE(late.tap(100.80));
}

TEST(DblCtrlRecognition, EitherCtrlKeyCountsAndSidesMayMix)
{
    for (const auto& [first, second] :
         std::vector<std::pair<unsigned, unsigned>>{{DblCtrlHook::VK_LCONTROL, DblCtrlHook::VK_LCONTROL},
                                                    {DblCtrlHook::VK_RCONTROL, DblCtrlHook::VK_RCONTROL},
                                                    {DblCtrlHook::VK_LCONTROL, DblCtrlHook::VK_RCONTROL},
                                                    {kCtrlKey, DblCtrlHook::VK_RCONTROL}}) {
        FeedRig rig;
        EXPECT_FALSE(rig.tap(100.0, first));
        EXPECT_TRUE(rig.tap(100.2, second)) << first << " then " << second;
    }
}

TEST(DblCtrlRecognition, OtherKeysBreakTheTap)
{
    FeedRig combo; // Ctrl+C first: not a clean tap
    combo.hook.feed("down", kCtrlKey);
    combo.hook.feed("down", KEY_C);
    combo.hook.feed("up", KEY_C);
    combo.hook.feed("up", kCtrlKey);
    EXPECT_FALSE(combo.tap(100.2));
    EXPECT_TRUE(combo.tap(100.4)); // a third clean tap pairs with the second

    FeedRig between; // a key between two clean taps disarms
    EXPECT_FALSE(between.tap(100.0));
    between.hook.feed("down", KEY_C);
    EXPECT_FALSE(between.tap(100.2));
}

TEST(DblCtrlRecognition, HeldCtrlRepeatsAndTapCounts)
{
    FeedRig held;
    for (int i = 0; i < 20; ++i)
        held.hook.feed("down", kCtrlKey);
    held.now = 103.0; // held for seconds
    EXPECT_FALSE(held.hook.feed("up", kCtrlKey));
    EXPECT_TRUE(held.tap(103.3));

    FeedRig four;
    int fires = 0;
    for (double t : {100.0, 100.1, 100.2, 100.3})
        fires += four.tap(t);
    EXPECT_EQ(fires, 2);
    FeedRig three;
    fires = 0;
    for (double t : {100.0, 100.1, 100.2})
        fires += three.tap(t);
    EXPECT_EQ(fires, 1);
}

TEST(DblCtrlRecognition, UpOfOtherKeysAndUnknownKindsBehaveAsUp)
{
    FeedRig rig;
    EXPECT_FALSE(rig.tap(100.0));
    const DblCtrlRecognizer before = rig.hook.recognizer();
    EXPECT_FALSE(rig.hook.feed("up", KEY_C));
    EXPECT_EQ(rig.hook.recognizer().state().armed, before.state().armed);
    EXPECT_EQ(rig.hook.recognizer().state().last_rel, before.state().last_rel);
    rig.hook.feed("down", kCtrlKey);
    rig.now = 100.1;
    EXPECT_TRUE(rig.hook.feed("released", kCtrlKey));
}

TEST(DblCtrlRecognition, ThrowingCallbackReportsFalseAfterReset)
{
    double now = 0;
    DblCtrlHook hook([] { throw std::runtime_error("boom"); }, nullptr, [&] { return now; });
    hook.feed("down", kCtrlKey);
    hook.feed("up", kCtrlKey);
    hook.feed("down", kCtrlKey);
    now = 0.1;
    EXPECT_FALSE(hook.feed("up", kCtrlKey));
    EXPECT_FALSE(hook.recognizer().state().armed);
}

TEST(DblCtrlHook, InjectedKeysNeitherCountNorDisturb)
{
    auto feed = std::make_shared<FakeRawKeyFeed>();
    double now = 0;
    int fired = 0;
    DblCtrlHook hook([&] { ++fired; }, feed, [&] { return now; });
    ASSERT_TRUE(hook.install());
    feed->send(true, DblCtrlHook::VK_LCONTROL);
    feed->send(false, DblCtrlHook::VK_LCONTROL);
    feed->send(true, KEY_C, /*injected=*/true); // a program's key in between
    feed->send(true, DblCtrlHook::VK_RCONTROL, true);
    feed->send(false, DblCtrlHook::VK_RCONTROL, true);
    EXPECT_EQ(fired, 0);
    now = 0.2;
    feed->send(true, DblCtrlHook::VK_RCONTROL);
    feed->send(false, DblCtrlHook::VK_RCONTROL);
    EXPECT_EQ(fired, 1);

    hook.set_count_injected(true);
    feed->send(true, kCtrlKey, true);
    feed->send(false, kCtrlKey, true);
    now = 0.3;
    feed->send(true, kCtrlKey, true);
    feed->send(false, kCtrlKey, true);
    EXPECT_EQ(fired, 2);
}

TEST(DblCtrlHook, InstallIsIdempotentAndUninstallStopsDelivery)
{
    auto feed = std::make_shared<FakeRawKeyFeed>();
    int fired = 0;
    DblCtrlHook hook([&] { ++fired; }, feed);
    EXPECT_TRUE(hook.install());
    EXPECT_TRUE(hook.install());
    EXPECT_EQ(feed->install_count(), 1);
    hook.uninstall();
    hook.uninstall();
    EXPECT_FALSE(hook.installed());
    EXPECT_FALSE(feed->installed());
    EXPECT_TRUE(hook.install());
    EXPECT_EQ(feed->install_count(), 2);

    auto missing = std::make_shared<FakeRawKeyFeed>();
    missing->set_available(false);
    DblCtrlHook unavailable([] {}, missing);
    EXPECT_FALSE(unavailable.install());
    EXPECT_FALSE(unavailable.installed());
}

// A shown window whose focus sits in a line edit inside a container, so that
// each key event passes the application's filters several times.
class DblCtrlFilterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window_ = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window_.get());
        auto* inner = new QWidget(window_.get());
        auto* inner_layout = new QVBoxLayout(inner);
        edit_ = new QLineEdit(inner);
        inner_layout->addWidget(edit_);
        layout->addWidget(inner);
        window_->show();
        window_->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
        edit_->setFocus();
        filter_ = std::make_unique<DblCtrlFilter>([this] { ++fired_; }, [this] { return now_; });
        qApp->installEventFilter(filter_.get());
    }
    void TearDown() override { qApp->removeEventFilter(filter_.get()); }

    void key(Qt::Key k, bool press, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QWindow* handle = window_->windowHandle();
        if (press)
            QTest::keyPress(handle, k, mods);
        else
            QTest::keyRelease(handle, k, mods);
    }
    void tap_ctrl(double release_at)
    {
        key(Qt::Key_Control, true, Qt::ControlModifier);
        now_ = release_at;
        key(Qt::Key_Control, false);
    }

    double now_ = 10.0;
    int fired_ = 0;
    std::unique_ptr<QWidget> window_;
    QLineEdit* edit_ = nullptr;
    std::unique_ptr<DblCtrlFilter> filter_;
};

TEST_F(DblCtrlFilterTest, OneTapDeliveredToSeveralReceiversDoesNotFire)
{
    tap_ctrl(10.0);
    EXPECT_EQ(fired_, 0);
    tap_ctrl(10.3);
    EXPECT_EQ(fired_, 1);
    tap_ctrl(20.0);
    EXPECT_EQ(fired_, 1);
}

TEST_F(DblCtrlFilterTest, KeyTakenByAShortcutStillBreaksTheTap)
{
    int shortcut_runs = 0;
    auto* shortcut = new QShortcut(QKeySequence(QStringLiteral("Ctrl+L")), window_.get());
    QObject::connect(shortcut, &QShortcut::activated, [&] { ++shortcut_runs; });
    key(Qt::Key_Control, true, Qt::ControlModifier);
    key(Qt::Key_L, true, Qt::ControlModifier);
    key(Qt::Key_L, false, Qt::ControlModifier);
    key(Qt::Key_Control, false);
    ASSERT_EQ(shortcut_runs, 1);
    tap_ctrl(10.2);
    EXPECT_EQ(fired_, 0);
}

TEST_F(DblCtrlFilterTest, NeverConsumesAndIgnoresCtrlRepeats)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier, QString(), /*autorep=*/true);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier);
    QWindow* handle = window_->windowHandle();
    EXPECT_FALSE(filter_->eventFilter(handle, &press));
    EXPECT_FALSE(filter_->eventFilter(handle, &release));
    filter_->recognizer().other_down(); // a repeat of Ctrl would not undo this
    EXPECT_FALSE(filter_->eventFilter(handle, &repeat));
    EXPECT_FALSE(filter_->recognizer().state().clean);
    QKeyEvent other_repeat(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"), true);
    filter_->recognizer().ctrl_down();
    EXPECT_FALSE(filter_->eventFilter(edit_, &other_repeat));
    EXPECT_FALSE(filter_->recognizer().state().clean);
}

} // namespace
} // namespace brindle
