#include "stand_in_window.h"
#include "Calendar/core/color_contrast.h"
#include "Calendar/core/data_paths.h"
#include "Calendar/core/skins.h"
#include "Calendar/core/widgets/tool_page_sheets.h"
#include "uiset/main_window_sheets.h"
#include "uiset/system_tab.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTextEdit>
#include <gtest/gtest.h>

using namespace brindle;
using namespace brindle::test;

namespace {

QString sheet(QWidget* w)
{
    return w->styleSheet();
}

} // namespace

TEST(ApplyStyles, DefaultsGiveTheDocumentedLook)
{
    StandInWindow win;
    win.ui_->apply_styles();
    EXPECT_TRUE(sheet(win.w_.title_bar).startsWith(QStringLiteral("background-color: rgba(208, 208, 208, 255);")));
    EXPECT_TRUE(sheet(win.w_.title_label)
                    .startsWith(QStringLiteral("color: rgba(0, 0, 0, 255); background-color: transparent;")));
    EXPECT_TRUE(
        sheet(win.w_.week_header_widget).startsWith(QStringLiteral("* { background-color: rgba(232, 232, 232, 255);")));
    EXPECT_TRUE(sheet(win.w_.week_header_widget).contains(QStringLiteral("QLabel { color: rgba(0, 0, 0, 255);")));
    EXPECT_EQ(win.w_.title_label->font().weight(), QFont::Bold);
    EXPECT_EQ(win.w_.week_labels.first()->font().weight(), QFont::Bold);
    EXPECT_EQ(win.w_.week_labels.first()->height(), 30);
    EXPECT_EQ(win.w_.status_label->font().weight(), QFont::Normal);
    EXPECT_EQ(win.w_.settings_btn->size(), QSize(30, 30));
    EXPECT_EQ(win.w_.close_btn->iconSize(), QSize(30, 30));
    EXPECT_FALSE(win.w_.min_btn->icon().isNull());
    // The window buttons' rules sit in their box's sheet and reach every button.
    EXPECT_TRUE(sheet(win.w_.min_btn->parentWidget())
                    .contains(QStringLiteral("QPushButton:hover { background-color: rgba(0, 0, 0, 80);")));
    for (QPushButton* b : {win.w_.settings_btn, win.w_.min_btn, win.w_.max_btn, win.w_.close_btn}) {
        b->ensurePolished();
        EXPECT_EQ(b->palette().color(QPalette::Button).alpha(), 0);
    }
    // The quick buttons' rules sit in their bar's sheet and reach every button.
    EXPECT_TRUE(sheet(win.w_.notepad_btn->parentWidget()).contains(_status_btn_qss));
    for (QPushButton* b : {win.w_.notepad_btn, win.w_.countdown_start_btn}) {
        b->ensurePolished();
        EXPECT_EQ(b->palette().color(QPalette::ButtonText).rgb(), QColor(0xff, 0xff, 0xff).rgb());
        EXPECT_EQ(b->palette().color(QPalette::Button).rgb(), QColor(0x4a, 0x86, 0xff).rgb());
    }
    EXPECT_EQ(win.lock_updates_, 1);
    EXPECT_EQ(win.max_updates_, 1);
    EXPECT_EQ(win.login_updates_, 1);
    EXPECT_EQ(win.w_.countdown_hour_combo->property("_center_text_color").value<QColor>(), QColor(0, 0, 0, 255));
    // The grid is rebuilt once, later, whatever the number of restyles.
    win.ui_->apply_styles();
    EXPECT_EQ(win.pending_delays().value(QStringLiteral("cal_restyle"), -1), 0);
    EXPECT_EQ(win.refreshes_, 0);
    win.run_deferred();
    EXPECT_EQ(win.refreshes_, 1);
}

TEST(ApplyStyles, CountdownListsOpenAsAShortScrollingList)
{
    StandInWindow win;
    win.ui_->apply_styles();
    QComboBox* minutes = win.w_.countdown_min_combo;
    for (int m = 0; m < 60; ++m)
        minutes->addItem(QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0')));
    minutes->show();
    minutes->showPopup();
    const int row = minutes->view()->sizeHintForRow(0);
    ASSERT_GT(row, 0);
    EXPECT_LE(minutes->view()->window()->height(), (minutes->maxVisibleItems() + 1) * row + 12);
    minutes->hidePopup();
}

// The items of an open year or month list stand out from the list's ground
// in every built-in skin, the dark ones included.
TEST(ApplyStyles, OpenDateListsAreReadableInEveryBuiltInSkin)
{
    for (const auto& [name, skin] : builtin_skins().items()) {
        SCOPED_TRACE(name);
        StandInWindow win;
        for (const auto& [key, value] : skin.items())
            win.host_config().put(key, value);
        win.ui_->apply_styles();
        QComboBox* months = win.w_.month_combo;
        for (int m = 1; m <= 11; ++m)
            months->addItem(QStringLiteral("%1月").arg(m));
        months->window()->show();
        months->showPopup();
        const QImage list = months->view()->viewport()->grab().toImage();
        months->hidePopup();
        ASSERT_FALSE(list.isNull());
        // The ground is the most common lightness; the ink the farthest from it.
        std::map<int, int> counts;
        for (int y = 0; y < list.height(); ++y)
            for (int x = 0; x < list.width(); ++x)
                ++counts[qGray(list.pixel(x, y))];
        const int ground =
            std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
        int farthest = 0;
        for (const auto& [gray, count] : counts)
            farthest = std::max(farthest, std::abs(gray - ground));
        EXPECT_GE(farthest, 100) << "ground " << ground;
    }
}

// Settings downloaded over the local files restyle the whole window, as a
// start would: the title bar and the date boxes, not only the cells.
TEST(ApplyStyles, ReloadedSettingsRestyleTheWholeWindow)
{
    StandInWindow win;
    win.ui_->apply_styles();
    win.run_deferred();
    const QString light_title = sheet(win.w_.title_bar);
    Config downloaded;
    for (const auto& [key, value] : builtin_skins()["暗黑皮肤"].items())
        downloaded.put(key, value);
    downloaded.save();
    const int backgrounds = win.backgrounds_;
    const int refreshes = win.refreshes_;

    SystemTab::settings_reload(*win.ui_, win);
    // The restyle runs over later turns, the window held unpainted meanwhile.
    EXPECT_EQ(sheet(win.w_.title_bar), light_title);
    EXPECT_FALSE(win.updatesEnabled());
    win.run_deferred();
    EXPECT_TRUE(win.updatesEnabled());
    EXPECT_NE(sheet(win.w_.title_bar), light_title);
    EXPECT_TRUE(sheet(win.w_.title_bar).startsWith(QStringLiteral("background-color: rgba(30, 30, 30, 255);")));
    EXPECT_EQ(win.w_.month_combo->palette().color(QPalette::ButtonText).rgb(), QColor(255, 255, 255).rgb());
    EXPECT_EQ(win.backgrounds_, backgrounds + 1);
    EXPECT_EQ(win.refreshes_, refreshes + 1);
}

TEST(ApplyStyles, SettingsReachTheWidgets)
{
    StandInWindow win;
    Config& c = win.host_config();
    c.put("icon_button_size", 100);
    c.put("title_alpha", 128);
    c.put("title_bg_alpha", "200");
    c.put("title_font_weight", "Bold");
    c.put("window_bg_color", "#2d2d2d");
    c.put("status_text_color", "#000000");
    win.ui_->apply_styles();
    for (QPushButton* b : {win.w_.settings_btn, win.w_.close_btn})
        b->ensurePolished(); // a later colour must reach buttons already styled
    EXPECT_EQ(win.w_.settings_btn->size(), QSize(48, 48));
    EXPECT_TRUE(sheet(win.w_.title_bar).startsWith(QStringLiteral("background-color: rgba(208, 208, 208, 200);")));
    EXPECT_TRUE(
        sheet(win.w_.year_combo->parentWidget()).contains(QStringLiteral("border: 1px solid rgba(0, 0, 0, 128);")));
    EXPECT_TRUE(sheet(win.w_.year_combo->parentWidget())
                    .contains(QStringLiteral("QComboBox:hover { background-color: rgba(0, 0, 0, 80); }")));
    EXPECT_EQ(win.w_.title_label->font().weight(), QFont::Normal);
    EXPECT_TRUE(sheet(win.w_.status_label).startsWith(QStringLiteral("color: rgba(255, 255, 255, 255);")));

    c.put("icon_button_size", 5);
    c.put("window_bg_color", "#f0f0f0");
    c.put("status_text_color", "#ffffff");
    win.ui_->apply_styles();
    EXPECT_EQ(win.w_.min_btn->size(), QSize(16, 16));
    EXPECT_TRUE(sheet(win.w_.status_label).startsWith(QStringLiteral("color: rgba(0, 0, 0, 255);")));

    // The boxes' rules live in their containers' sheets: a new colour still
    // reaches the boxes (one that reads on the bar, so it is kept as it is).
    c.put("title_text_color", "#b00000");
    c.put("title_alpha", 255);
    c.put("status_text_color", "#0000ff");
    win.ui_->apply_styles();
    for (QComboBox* box : {win.w_.year_combo, win.w_.month_combo})
        EXPECT_EQ(box->palette().color(QPalette::ButtonText).rgb(), QColor(0xb0, 0, 0).rgb());
    EXPECT_EQ(win.w_.countdown_min_combo->palette().color(QPalette::ButtonText).rgb(), QColor(0, 0, 255).rgb());
    for (QPushButton* b : {win.w_.settings_btn, win.w_.close_btn})
        EXPECT_EQ(b->palette().color(QPalette::ButtonText).rgb(), QColor(0xb0, 0, 0).rgb());
}

TEST(ApplyStyles, ErrorsEndThePassAtTheirStep)
{
    StandInWindow win;
    win.host_config().put("window_alpha", "200"); // text: ends the pass at once
    win.ui_->apply_styles();
    EXPECT_TRUE(sheet(win.w_.title_bar).isEmpty());
    EXPECT_TRUE(win.pending_delays().isEmpty() || !win.pending_delays().contains(QStringLiteral("cal_restyle")));

    StandInWindow win2;
    win2.w_.status_label = nullptr; // required: the week header is styled, the status bar not
    win2.ui_->apply_styles();
    EXPECT_FALSE(sheet(win2.w_.week_header_widget).isEmpty());
    EXPECT_TRUE(sheet(win2.w_.countdown_hour_combo->parentWidget()).isEmpty());
    EXPECT_FALSE(win2.pending_delays().contains(QStringLiteral("cal_restyle")));
}

TEST(ApplyStyles, OptionalWidgetsMayBeMissingAndStartupQueuesNoRebuild)
{
    StandInWindow win;
    win.w_.title_bar = nullptr;
    win.w_.settings_btn = win.w_.login_btn = win.w_.lock_btn = win.w_.min_btn = win.w_.max_btn = win.w_.close_btn =
        nullptr;
    win.w_.calendar_grid = nullptr;
    win.w_.countdown_label = win.w_.colon_label = win.w_.countdown_remain_label = nullptr;
    win.w_.countdown_start_btn = nullptr;
    win.in_startup_ = true;
    win.ui_->apply_styles();
    EXPECT_TRUE(sheet(win.w_.countdown_min_combo->parentWidget()).contains(QStringLiteral("QComboBox, Qlabel")));
    EXPECT_EQ(win.w_.notepad_btn->height(), 25);
    EXPECT_FALSE(win.pending_delays().contains(QStringLiteral("cal_restyle")));

    StandInWindow direct(false);
    direct.ui_->apply_styles();
    EXPECT_EQ(direct.refreshes_, 1);
}

TEST(ToolStyles, AccentAndPageColours)
{
    StandInWindow win;
    auto* stack = new QStackedWidget(&win);

    // Black window background with black title text: the pages are handed
    // white (the contrast rule), the buttons the accent's nearest shade that
    // reads on the see-through black over any desktop; the window's own
    // colour stays.
    win.host_config().put("window_bg_color", "#000000");
    win.ui_->_apply_tools_styles();
    ASSERT_EQ(win.page_styles_.size(), 1);
    EXPECT_EQ(win.page_styles_[0].text, QColor(Qt::white));
    const QColor on_black = _readable_ink(QColor(0, 0, 0), QColor(0, 0, 0, 200));
    EXPECT_GE(_worst_contrast_over_desktops(on_black, QColor(0, 0, 0, 200)), 3.0);
    EXPECT_EQ(win.page_styles_[0].command_ink, on_black);
    EXPECT_EQ(sheet(win.tools_.tools_tab_btns.first()).left(tools_nav_btn_style(on_black.name()).size()),
              tools_nav_btn_style(on_black.name()));
    EXPECT_EQ(win.host_config().get("window_bg_color"), "#000000");

    win.tools_.tools_stack = stack;
    win.host_config().put("window_bg_color", "#f0f0f0");
    win.host_config().put("title_text_color", "#FF8800");
    win.ui_->_apply_tools_styles();
    EXPECT_EQ(win.ui_->_mk_icon_color(), QStringLiteral("#ff8800"));
    // Orange reads at 2.1:1 on the light window: a deeper orange for the
    // buttons, black for the pages' text, which the stack's sheet carries.
    const QColor orange = _readable_ink(QColor(0xff, 0x88, 0x00), QColor(0xf0, 0xf0, 0xf0, 200));
    EXPECT_NE(orange, QColor(0xff, 0x88, 0x00));
    ASSERT_EQ(win.page_styles_.size(), 2);
    EXPECT_EQ(win.page_styles_[1].command_ink, orange);
    EXPECT_EQ(win.page_styles_[1].text, QColor(Qt::black));
    EXPECT_TRUE(sheet(stack).contains(QStringLiteral("{ color: #000000; }")));
    EXPECT_TRUE(win.ui_->_tools_cmd_btn_style().contains(QStringLiteral("border: 1px solid %1;").arg(orange.name())));
    // A dark accent that reads is kept as it is.
    win.host_config().put("title_text_color", "#1565c0");
    EXPECT_TRUE(win.ui_->_tools_cmd_btn_style().contains(QStringLiteral("border: 1px solid #1565c0;")));

    win.host_config().put("title_text_color", "notacolor");
    EXPECT_EQ(win.ui_->_tools_accent_color(), QColor(0, 0, 0));
    win.host_config().put("title_text_color", "");
    EXPECT_EQ(win.ui_->_mk_icon_color(), QStringLiteral("#000000"));
}

TEST(ToolStyles, ButtonSheetsAreExact)
{
    EXPECT_EQ(tools_cmd_btn_style(QStringLiteral("#123456")),
              QStringLiteral("QPushButton { padding: 6px 0px; border: 1px solid #123456; border-radius: 4px; "
                             "background-color: transparent; color: #123456; }QPushButton:hover { padding: 5px 0px; "
                             "border: 2px solid #123456; }QPushButton:pressed { padding: 5px 0px; border: 2px solid "
                             "#123456; }"));
    EXPECT_EQ(tools_nav_btn_style(QStringLiteral("#123456")),
              QStringLiteral("QPushButton { padding: 8px 0px; text-align: center; border: 1px solid #123456; "
                             "border-radius: 5px; background-color: transparent; color: #123456; }QPushButton:hover "
                             "{ padding: 7px 0px; border: 2px solid #123456; }QPushButton:checked { padding: 7px 0px; "
                             "border: 2px solid #123456; font-weight: bold; background-color: transparent; color: "
                             "#123456; }"));
}

TEST(MarketColours, PercentTexts)
{
    StandInWindow win;
    EXPECT_EQ(win.ui_->_mk_pct_color("2.5%"), QStringLiteral("#e53935"));
    EXPECT_EQ(win.ui_->_mk_pct_color("+0.01"), QStringLiteral("#e53935"));
    EXPECT_EQ(win.ui_->_mk_pct_color("-3.10%"), QStringLiteral("#2e7d32"));
    EXPECT_EQ(win.ui_->_mk_pct_color("0.00%"), QStringLiteral("#333333"));
    EXPECT_EQ(win.ui_->_mk_pct_color(0), QStringLiteral("#333333"));
    EXPECT_EQ(win.ui_->_mk_pct_color("--"), std::nullopt);
    EXPECT_EQ(win.ui_->_mk_pct_color(""), std::nullopt);
    EXPECT_EQ(win.ui_->_mk_pct_color(nullptr), std::nullopt);
    EXPECT_EQ(win.ui_->_mk_pct_color("abc"), std::nullopt);
    win.market_ = {{"up_color", "#ff0000"}};
    EXPECT_EQ(win.ui_->_mk_pct_color(1.5), QStringLiteral("#ff0000"));
}

TEST(ButtonSizes, ConversionsAndBounds)
{
    StandInWindow win;
    Config& c = win.host_config();
    struct Case {
        Json stored;
        int icon;
    };
    for (const Case& k :
         {Case{10, 16}, Case{60, 48}, Case{30.9, 30}, Case{" 40 ", 40}, Case{"4x", 30}, Case{"30.5", 30}}) {
        c.put("icon_button_size", k.stored);
        EXPECT_EQ(win.ui_->_icon_btn_d(), k.icon) << k.stored.dump();
    }
    save_json(config_file(), Json::object()); // a file without the key
    c.reload();
    EXPECT_EQ(win.ui_->_icon_btn_d(), 30);
    for (const auto& [stored, d] : {std::pair<Json, int>{5, 16}, {12, 24}, {25, 50}, {"x", 20}}) {
        c.put("title_font_size", stored);
        EXPECT_EQ(win.ui_->_btn_d(), d);
        EXPECT_EQ(win.ui_->_settings_btn_d(), d + 4);
    }
}
