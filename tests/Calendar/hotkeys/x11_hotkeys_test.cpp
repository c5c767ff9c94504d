// The X11 back ends against a real X server: each test suite starts its own
// Xvfb and types with the XTEST extension, the way xdotool does.
#include "Calendar/core/widgets/dialog_exec.h"
#include "Calendar/hotkeys/dbl_ctrl_hook.h"
#include "Calendar/hotkeys/global_hotkeys.h"
#include "Calendar/hotkeys/hotkey_actions.h"
#include "Calendar/hotkeys/shortcut_bindings.h"
#include "Calendar/hotkeys/shortcut_settings_dialog.h"
#include "fake_hotkey_host.h"
#include "platform/raw_key_feed.h"
#include "platform/window_foreground.h"
#include "platform/x11_hotkey_backend.h"
#include "platform/x11_raw_key_feed.h"
#include "support/required_tool.h"
#include "support/settled_saves.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QKeySequenceEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

extern char** environ;

namespace brindle {
namespace {

// Processes events until `done` holds or a generous bound passes.
template <class Pred> bool pump_until(Pred done, int bound_ms = 5000)
{
    QDeadlineTimer deadline(bound_ms);
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return done();
}

void pump_for(int ms)
{
    pump_until([] { return false; }, ms);
}

class X11Test : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty())
            return;
        int fds[2];
        if (pipe(fds) != 0)
            return;
        const std::string exe = xvfb.toStdString();
        const std::string fd_arg = std::to_string(fds[1]);
        std::vector<std::string> args{exe, "-displayfd", fd_arg, "-screen", "0", "800x600x24", "-nolisten", "tcp"};
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&server_pid, exe.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
            server_pid = 0;
            return;
        }
        close(fds[1]);
        std::string number;
        char c = 0;
        while (read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (number.empty())
            return;
        display_name = QByteArray(":") + QByteArray::fromStdString(number);
        client = XOpenDisplay(display_name.constData());
    }
    static void TearDownTestSuite()
    {
        if (client)
            XCloseDisplay(client);
        client = nullptr;
        if (server_pid > 0) {
            kill(server_pid, SIGTERM);
            waitpid(server_pid, nullptr, 0);
        }
        server_pid = 0;
    }
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
            BRINDLE_SKIP_WITHOUT_TOOL("Xvfb (Debian package xvfb)");
        ASSERT_TRUE(client) << "Xvfb did not start";
    }

    // Another program's window with the keyboard focus.
    static Window focus_other_window()
    {
        const Window win = XCreateSimpleWindow(client, DefaultRootWindow(client), 10, 10, 200, 100, 0, 0, 0);
        XSelectInput(client, win, StructureNotifyMask);
        XMapWindow(client, win);
        XEvent ev;
        do
            XNextEvent(client, &ev);
        while (ev.type != MapNotify);
        XSetInputFocus(client, win, RevertToParent, CurrentTime);
        XSync(client, False);
        return win;
    }
    static Window focused()
    {
        Window win = 0;
        int revert = 0;
        XGetInputFocus(client, &win, &revert);
        return win;
    }

    // Whether the test's own client may grab the chord on the root window.
    static bool other_program_can_grab(KeySym sym, unsigned mask)
    {
        static bool refused = false;
        refused = false;
        XSync(client, False);
        XErrorHandler previous = XSetErrorHandler([](Display*, XErrorEvent*) {
            refused = true;
            return 0;
        });
        const int keycode = XKeysymToKeycode(client, sym);
        XGrabKey(client, keycode, mask, DefaultRootWindow(client), False, GrabModeAsync, GrabModeAsync);
        XSync(client, False);
        XUngrabKey(client, keycode, mask, DefaultRootWindow(client));
        XSync(client, False);
        XSetErrorHandler(previous);
        return !refused;
    }

    static void key(KeySym sym, bool down)
    {
        XTestFakeKeyEvent(client, XKeysymToKeycode(client, sym), down ? True : False, CurrentTime);
        XFlush(client);
    }
    // Presses the chord's keys in order and releases them in reverse.
    static void chord(std::initializer_list<KeySym> syms)
    {
        for (KeySym s : syms)
            key(s, true);
        for (auto it = std::rbegin(syms); it != std::rend(syms); ++it)
            key(*it, false);
    }
    static void tap(KeySym sym) { chord({sym}); }

    static inline pid_t server_pid = 0;
    static inline QByteArray display_name;
    static inline Display* client = nullptr;
};

HotkeyPlatform x11_platform(const QByteArray& display)
{
    HotkeyPlatform p;
    p.hotkeys = std::make_shared<X11HotkeyBackend>(display);
    p.raw_keys = std::make_shared<X11RawKeyFeed>(display);
    p.foreground = std::make_shared<NoWindowForeground>();
    p.count_injected_keys = true; // every key on Xvfb comes through XTEST
    return p;
}

TEST_F(X11Test, HotkeyRunsWhileAnotherWindowHasTheFocus)
{
    auto backend = std::make_shared<X11HotkeyBackend>(display_name);
    ASSERT_TRUE(backend->available());
    GlobalHotkeys hotkeys(backend);
    int search = 0;
    int other = 0;
    ASSERT_TRUE(hotkeys.bind(
        "Ctrl+Alt+F", [&] { ++search; }, "file_search"));
    ASSERT_TRUE(hotkeys.bind(
        "Ctrl+Shift+Y", [&] { ++other; }, "other"));

    const Window win = focus_other_window();
    ASSERT_EQ(focused(), win);
    chord({XK_Control_L, XK_Alt_L, XK_g}); // not registered
    chord({XK_Control_L, XK_Alt_L, XK_f});
    ASSERT_TRUE(pump_until([&] { return search == 1; }));
    EXPECT_EQ(other, 0);

    // Caps Lock on does not hide the chord.
    tap(XK_Caps_Lock);
    chord({XK_Control_L, XK_Alt_L, XK_f});
    tap(XK_Caps_Lock);
    ASSERT_TRUE(pump_until([&] { return search == 2; }));

    hotkeys.unbind_name("file_search");
    chord({XK_Control_L, XK_Alt_L, XK_f});
    chord({XK_Control_L, XK_Shift_L, XK_y});
    ASSERT_TRUE(pump_until([&] { return other == 1; }));
    EXPECT_EQ(search, 2);
    XDestroyWindow(client, win);
}

TEST_F(X11Test, ChordHeldByAnotherProgramIsRefusedAndTheLockFallsBack)
{
    const Window root = DefaultRootWindow(client);
    const int keycode_l = XKeysymToKeycode(client, XK_l);
    XGrabKey(client, keycode_l, ControlMask, root, False, GrabModeAsync, GrabModeAsync);
    XSync(client, False);

    test::FakeHotkeyHost host;
    ShortcutBindings bindings(host, x11_platform(display_name));
    bindings.setup_shortcuts();
    EXPECT_EQ(bindings.actions().lock_global_seq(), QStringLiteral("Ctrl+Alt+L"));
    EXPECT_EQ(bindings._lock_hotkey_hint(), QStringLiteral("Ctrl+Alt+L"));

    focus_other_window();
    chord({XK_Control_L, XK_Alt_L, XK_l});
    ASSERT_TRUE(pump_until([&] { return host.has_deferred("hotkey_lock"); }));
    host.run_deferred();
    EXPECT_EQ(host.lock_toggles_, 1);

    XUngrabKey(client, keycode_l, ControlMask, root);
    XSync(client, False);
}

// The raw feed, counting the events it hands on (on the GUI thread): a test
// waits for the server to have delivered what it typed before it lets time
// pass or changes what counts.
class CountingKeyFeed final : public RawKeyFeed {
public:
    explicit CountingKeyFeed(std::shared_ptr<RawKeyFeed> feed) : feed_(std::move(feed)) { }
    bool available() const override { return feed_->available(); }
    bool install(Procedure procedure) override
    {
        return feed_->install([this, procedure = std::move(procedure)](const RawKeyEvent& event) {
            ++seen_;
            procedure(event);
        });
    }
    void uninstall() override { feed_->uninstall(); }
    int seen() const { return seen_; }

private:
    std::shared_ptr<RawKeyFeed> feed_;
    int seen_ = 0;
};

TEST_F(X11Test, DoubleCtrlFromEitherSideFiresAndOneTapDoesNot)
{
    int fired = 0;
    auto feed = std::make_shared<CountingKeyFeed>(std::make_shared<X11RawKeyFeed>(display_name));
    DblCtrlHook hook([&] { ++fired; }, feed);
    ASSERT_TRUE(hook.install());

    // Typed through XTEST, the keys are injected and ignored by default. They
    // are read before injected keys count: read late, they would count.
    tap(XK_Control_L);
    tap(XK_Control_L);
    ASSERT_TRUE(pump_until([&] { return feed->seen() >= 4; })); // a press and a release each
    EXPECT_EQ(fired, 0);

    hook.set_count_injected(true);
    focus_other_window();
    tap(XK_Control_L);
    ASSERT_TRUE(pump_until([&] { return feed->seen() >= 6; }));
    pump_for(600); // longer than the gesture's window
    EXPECT_EQ(fired, 0);

    tap(XK_Control_L);
    tap(XK_Control_L);
    ASSERT_TRUE(pump_until([&] { return fired == 1; }));
    pump_for(600);
    tap(XK_Control_R);
    tap(XK_Control_R);
    ASSERT_TRUE(pump_until([&] { return fired == 2; }));
    pump_for(600);
    tap(XK_Control_L);
    tap(XK_Control_R);
    ASSERT_TRUE(pump_until([&] { return fired == 3; }));

    // Ctrl+C between the taps breaks the gesture.
    pump_for(600);
    chord({XK_Control_L, XK_c});
    tap(XK_Control_L);
    pump_for(600);
    EXPECT_EQ(fired, 3);

    hook.uninstall();
    tap(XK_Control_L);
    tap(XK_Control_L);
    pump_for(300);
    EXPECT_EQ(fired, 3);
}

TEST_F(X11Test, BindingsQueueTheGestureAndADialogChangeTakesEffectAtOnce)
{
    test::FakeHotkeyHost host;
    ShortcutBindings bindings(host, x11_platform(display_name));
    bindings.setup_shortcuts();
    ASSERT_TRUE(bindings.system_wide_available());
    focus_other_window();

    tap(XK_Control_R);
    tap(XK_Control_R);
    ASSERT_TRUE(pump_until([&] { return host.has_deferred("dblctrl_file_search"); }));
    host.run_deferred();
    EXPECT_EQ(host.file_search_opens_, 1);
    host.queue_.clear();

    set_dialog_answer_hook([](QDialog& dialog) {
        auto& d = static_cast<ShortcutSettingsDialog&>(dialog);
        d.editor("open_file_search")->setKeySequence(QKeySequence(QStringLiteral("Ctrl+Alt+K")));
        d.editor("toggle_lock")->setKeySequence(QKeySequence(QStringLiteral("Ctrl+Alt+J")));
        d.widgets().btn_ok->click();
    });
    bindings.show_shortcut_settings();
    host.run_deferred();
    set_dialog_answer_hook({});
    test::settle_saves();
    EXPECT_EQ(host.status_, QStringLiteral("快捷键设置已保存"));

    chord({XK_Control_L, XK_Alt_L, XK_k});
    ASSERT_TRUE(pump_until([&] { return host.has_deferred("hotkey_file_search"); }));
    chord({XK_Control_L, XK_Alt_L, XK_j});
    ASSERT_TRUE(pump_until([&] { return host.has_deferred("hotkey_lock"); }));
    // The old lock key is released for other programs.
    EXPECT_TRUE(other_program_can_grab(XK_l, ControlMask));
    EXPECT_FALSE(other_program_can_grab(XK_j, ControlMask | Mod1Mask));
}

} // namespace
} // namespace brindle
