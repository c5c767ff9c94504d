#include "Calendar/hotkeys/global_hotkeys.h"

#include "support/fake_hotkey_backend.h"

#include <gtest/gtest.h>

namespace brindle {
namespace {

using Chord = std::optional<std::pair<unsigned, unsigned>>;

TEST(GlobalHotkeys, ConvertsSingleChordsWithCtrlAltOrWin)
{
    const std::vector<std::pair<QString, Chord>> cases{
        {"Ctrl+Alt+F", std::make_pair(3u, 0x46u)},
        {"Ctrl+Shift+F", std::make_pair(6u, 0x46u)},
        {"Alt+F1", std::make_pair(1u, 0x70u)},
        {"Meta+E", std::make_pair(8u, 0x45u)},
        {"Ctrl+F24", std::make_pair(2u, 0x87u)},
        {"Ctrl+Space", std::make_pair(2u, 0x20u)},
        {"Ctrl+;", std::make_pair(2u, 0xBAu)},
        {"Ctrl+7", std::make_pair(2u, 0x37u)},
        {"  Ctrl+L  ", std::make_pair(2u, 0x4Cu)},
        {"F4", std::nullopt},
        {"Shift+A", std::nullopt},
        {"Ctrl+F25", std::nullopt},
        {"Ctrl+K, Ctrl+C", std::nullopt},
        {"Ctrl+Enter", std::nullopt}, // the keypad-style Enter has no entry
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"nonsense+text", std::nullopt},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(GlobalHotkeys::to_win(text), expected) << text.toStdString();
    EXPECT_EQ(GlobalHotkeys::to_win(Json()), std::nullopt);
    EXPECT_EQ(GlobalHotkeys::to_win(Json(42)), std::nullopt);
}

TEST(GlobalHotkeys, TranslatesEveryNamedKey)
{
    const std::vector<std::pair<int, unsigned>> named{
        {Qt::Key_Space, 0x20},       {Qt::Key_Escape, 0x1B},
        {Qt::Key_Tab, 0x09},         {Qt::Key_Backspace, 0x08},
        {Qt::Key_Return, 0x0D},      {Qt::Key_Insert, 0x2D},
        {Qt::Key_Delete, 0x2E},      {Qt::Key_Home, 0x24},
        {Qt::Key_End, 0x23},         {Qt::Key_PageUp, 0x21},
        {Qt::Key_PageDown, 0x22},    {Qt::Key_Left, 0x25},
        {Qt::Key_Up, 0x26},          {Qt::Key_Right, 0x27},
        {Qt::Key_Down, 0x28},        {Qt::Key_Comma, 0xBC},
        {Qt::Key_Period, 0xBE},      {Qt::Key_Slash, 0xBF},
        {Qt::Key_Semicolon, 0xBA},   {Qt::Key_Apostrophe, 0xDE},
        {Qt::Key_BracketLeft, 0xDB}, {Qt::Key_BracketRight, 0xDD},
        {Qt::Key_Backslash, 0xDC},   {Qt::Key_Minus, 0xBD},
        {Qt::Key_Equal, 0xBB},       {Qt::Key_QuoteLeft, 0xC0},
        {Qt::Key_A, 0x41},           {Qt::Key_Z, 0x5A},
        {Qt::Key_0, 0x30},           {Qt::Key_F1, 0x70},
        {Qt::Key_F24, 0x87},
    };
    for (const auto& [key, vk] : named)
        EXPECT_EQ(GlobalHotkeys::_to_vk(key), vk) << key;
    EXPECT_EQ(GlobalHotkeys::_to_vk(Qt::Key_Enter), std::nullopt);
    EXPECT_EQ(GlobalHotkeys::_to_vk(Qt::Key_F25), std::nullopt);
}

TEST(GlobalHotkeys, IdsCountOnlySuccessfulRegistrations)
{
    using Chord = FakeHotkeyBackend::Chord;
    const unsigned ctrl_alt = GlobalHotkeys::MOD_CONTROL | GlobalHotkeys::MOD_ALT;
    auto backend = std::make_shared<FakeHotkeyBackend>();
    backend->hold_elsewhere(GlobalHotkeys::MOD_CONTROL, 'K');
    GlobalHotkeys hotkeys(backend);
    int runs = 0;
    ASSERT_TRUE(hotkeys.bind(
        "Ctrl+Alt+F", [&] { ++runs; }, "file_search"));
    EXPECT_TRUE(backend->last_norepeat());
    EXPECT_EQ(backend->registrations(), (std::map<int, Chord>{{0xB700, {ctrl_alt, 'F'}}}));

    // Refused by the system: nothing recorded, no id used.
    EXPECT_FALSE(hotkeys.bind(
        "Ctrl+K", [&] { ++runs; }, "toggle_lock"));
    EXPECT_EQ(backend->registrations().size(), 1u);
    const int calls = backend->system_calls();
    hotkeys.unbind_name("toggle_lock");
    EXPECT_EQ(backend->system_calls(), calls); // the failed bind left no name behind

    ASSERT_TRUE(hotkeys.bind(
        "Ctrl+Alt+L", [&] { ++runs; }, "toggle_lock"));
    EXPECT_EQ(backend->registrations().at(0xB701), Chord(ctrl_alt, 'L'));

    hotkeys.unbind_all();
    EXPECT_TRUE(backend->registrations().empty());
    EXPECT_TRUE(backend->send(0xB700)); // still handled, but its callback is gone
    EXPECT_EQ(runs, 0);
    const int calls_after = backend->system_calls();
    hotkeys.unbind_name("file_search"); // the name went with it
    EXPECT_EQ(backend->system_calls(), calls_after);
    ASSERT_TRUE(hotkeys.bind("Ctrl+Alt+F", [&] { ++runs; }));
    // Ids are never reused while the range lasts.
    EXPECT_EQ(backend->registrations(), (std::map<int, Chord>{{0xB702, {ctrl_alt, 'F'}}}));
}

TEST(GlobalHotkeys, RefusesWithoutCallbackAndTouchesNothing)
{
    auto backend = std::make_shared<FakeHotkeyBackend>();
    GlobalHotkeys hotkeys(backend);
    EXPECT_FALSE(hotkeys.bind("Ctrl+Alt+F", nullptr));
    EXPECT_EQ(backend->system_calls(), 0);
    EXPECT_TRUE(backend->filters().empty());
}

TEST(GlobalHotkeys, UnbindNameReleasesOnlyThatBinding)
{
    auto backend = std::make_shared<FakeHotkeyBackend>();
    GlobalHotkeys hotkeys(backend);
    hotkeys.unbind_name("nothing");
    hotkeys.unbind_all();
    EXPECT_EQ(backend->system_calls(), 0);

    int lock = 0;
    int search = 0;
    ASSERT_TRUE(hotkeys.bind(
        "Ctrl+Alt+L", [&] { ++lock; }, "toggle_lock"));
    ASSERT_TRUE(hotkeys.bind(
        "Ctrl+Alt+F", [&] { ++search; }, "file_search"));
    hotkeys.unbind_name("toggle_lock");
    EXPECT_FALSE(backend->press(GlobalHotkeys::MOD_CONTROL | GlobalHotkeys::MOD_ALT, 'L'));
    EXPECT_TRUE(backend->press(GlobalHotkeys::MOD_CONTROL | GlobalHotkeys::MOD_ALT, 'F'));
    EXPECT_EQ(lock, 0);
    EXPECT_EQ(search, 1);
}

TEST(GlobalHotkeys, FilterHandlesEveryHotkeyMessageAndSurvivesThrowingCallbacks)
{
    auto backend = std::make_shared<FakeHotkeyBackend>();
    GlobalHotkeys hotkeys(backend);
    int runs = 0;
    ASSERT_TRUE(hotkeys.bind("Ctrl+Alt+T", [&] {
        ++runs;
        throw std::runtime_error("callback failed");
    }));
    EXPECT_TRUE(backend->send(0xB700));
    EXPECT_TRUE(backend->send(0xB7FF)); // unknown id: handled, runs nothing
    EXPECT_TRUE(backend->send(0xB700));
    EXPECT_EQ(runs, 2);
}

TEST(GlobalHotkeys, DetachFilterIsRepeatableAndBindInstallsAFreshOne)
{
    auto backend = std::make_shared<FakeHotkeyBackend>();
    {
        GlobalHotkeys hotkeys(backend);
        ASSERT_TRUE(hotkeys.bind("Ctrl+Alt+F", [] {}));
        EXPECT_EQ(backend->filters().size(), 1u);
        hotkeys.detach_filter();
        hotkeys.detach_filter();
        EXPECT_TRUE(backend->filters().empty());
        ASSERT_TRUE(hotkeys.bind("Ctrl+Alt+G", [] {}));
        EXPECT_EQ(backend->filters().size(), 1u);
    }
    // A manager that goes away leaves no filter or registration behind.
    EXPECT_TRUE(backend->filters().empty());
    EXPECT_TRUE(backend->registrations().empty());
}

TEST(GlobalHotkeys, IdsPastTheSystemRangeReuseFreedOnes)
{
    auto backend = std::make_shared<FakeHotkeyBackend>();
    GlobalHotkeys hotkeys(backend);
    // Use up every id but the last one.
    for (int id = GlobalHotkeys::FIRST_ID; id < GlobalHotkeys::LAST_ID; ++id) {
        ASSERT_TRUE(hotkeys.bind(
            "Ctrl+Alt+A", [] {}, "a"));
        hotkeys.unbind_name("a");
    }
    ASSERT_TRUE(hotkeys.bind("Ctrl+Alt+A", [] {}));
    EXPECT_TRUE(backend->registrations().count(GlobalHotkeys::LAST_ID));
    ASSERT_TRUE(hotkeys.bind("Ctrl+Alt+B", [] {}));
    EXPECT_TRUE(backend->registrations().count(GlobalHotkeys::FIRST_ID));
    ASSERT_TRUE(hotkeys.bind("Ctrl+Alt+C", [] {}));
    EXPECT_TRUE(backend->registrations().count(GlobalHotkeys::FIRST_ID + 1));
    for (const auto& [id, cb] : backend->registrations())
        EXPECT_LE(id, GlobalHotkeys::LAST_ID);
}

} // namespace
} // namespace brindle
