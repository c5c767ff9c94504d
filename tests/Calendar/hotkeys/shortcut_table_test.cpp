#include "Calendar/hotkeys/shortcut_table.h"

#include <gtest/gtest.h>

namespace brindle {
namespace {

TEST(ShortcutTable, DefaultsAndRowsInTableOrder)
{
    std::vector<std::string> keys;
    for (const auto& [key, value] : shortcut_defaults().items())
        keys.push_back(key);
    EXPECT_EQ(
        keys,
        (std::vector<std::string>{"open_file_search", "file_search_dblctrl", "toggle_lock", "open_settings", "quit"}));
    EXPECT_EQ(shortcut_defaults()["toggle_lock"], "Ctrl+L");
    EXPECT_EQ(shortcut_defaults()["file_search_dblctrl"], true);
    ASSERT_EQ(shortcut_rows().size(), 4u);
    EXPECT_STREQ(shortcut_rows()[1].key, "toggle_lock");
    EXPECT_STREQ(shortcut_rows()[3].action_name, "退出程序");
}

TEST(ShortcutTable, MergeKeepsOnlyKnownKeysOfUsableKinds)
{
    const Json stored = Json::parse(R"({"toggle_lock": "", "foreign": "Ctrl+K", "quit": ["Ctrl+W"],
                                        "open_settings": 5, "file_search_dblctrl": 0.5,
                                        "open_file_search": null})");
    const Json merged = merge_shortcut_config(stored);
    EXPECT_EQ(merged["toggle_lock"], "");
    EXPECT_FALSE(merged.contains("foreign"));
    EXPECT_EQ(merged["quit"], "Ctrl+Q");
    EXPECT_EQ(merged["open_settings"], 5);          // an integer passes, counts as unbound later
    EXPECT_EQ(merged["file_search_dblctrl"], true); // a float does not pass
    EXPECT_EQ(merged["open_file_search"], "");
    EXPECT_EQ(merge_shortcut_config(Json::array({1, 2})), shortcut_defaults());
    EXPECT_EQ(merge_shortcut_config(Json("text")), shortcut_defaults());
}

TEST(ShortcutTable, BindingTextAndTruth)
{
    EXPECT_EQ(binding_text(Json(" Ctrl+Q ")), QStringLiteral("Ctrl+Q"));
    EXPECT_EQ(binding_text(Json(true)), QString());
    EXPECT_EQ(binding_text(Json(7)), QString());
    EXPECT_EQ(binding_text(Json()), QString());

    EXPECT_TRUE(json_truth(Json(true)));
    EXPECT_TRUE(json_truth(Json("x")));
    EXPECT_TRUE(json_truth(Json(2)));
    EXPECT_FALSE(json_truth(Json("")));
    EXPECT_FALSE(json_truth(Json(0)));
    EXPECT_FALSE(json_truth(Json(false)));
    EXPECT_FALSE(json_truth(Json()));
}

} // namespace
} // namespace brindle
