#include "dialog_answers.h"
#include "stand_in_window.h"

#include "Calendar/core/atomic_file.h"
#include "Calendar/core/color_contrast.h"
#include "Calendar/core/data_paths.h"
#include "Calendar/core/skins.h"
#include "support/drawn_mark.h"
#include "support/settled_saves.h"
#include "support/writes_on_this_thread.h"
#include "uiset/style_settings_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QDialog>
#include <QDeadlineTimer>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QFontComboBox>
#include <QFontDatabase>
#include <QLineEdit>
#include <QListWidget>
#include <QPalette>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <memory>

using namespace brindle;
using namespace brindle::test;

namespace {

Json saved_config()
{
    return load_json(config_file(), Json::object());
}

class StyleDialog : public testing::Test {
protected:
    void SetUp() override
    {
        skins_before_ = skins();
        win_ = std::make_unique<StandInWindow>();
        win_->ui_->apply_styles();
        win_->run_deferred();
        win_->refresh_calendar();
        win_->show();
    }
    void TearDown() override
    {
        delete dlg_;
        win_.reset();
        skins() = skins_before_;
    }
    void open()
    {
        dlg_ = build_style_settings_dialog(*win_->ui_);
        finish_style_settings_dialog(dlg_);
        dlg_->show();
    }
    template <class T> T* find(const char* name)
    {
        T* w = dlg_->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    void click(const char* name) { QTest::mouseClick(find<QPushButton>(name), Qt::LeftButton); }
    void settle()
    {
        test::settle_saves();
        win_->run_deferred();
        test::settle_saves();
    }

    Json skins_before_;
    std::unique_ptr<StandInWindow> win_;
    QDialog* dlg_ = nullptr;
};

QString sheet_of(QWidget* w)
{
    return w->styleSheet();
}

TEST_F(StyleDialog, OpeningAndClosingWritesNothing)
{
    DialogAnswers answers;
    answers.other_ = [](QDialog& d) {
        // The dialog's one button: "关闭".
        auto* box = d.findChild<QDialogButtonBox*>();
        ASSERT_NE(box, nullptr);
        ASSERT_EQ(box->buttons().size(), 1);
        EXPECT_EQ(box->buttons().first()->text(), QStringLiteral("关闭"));
        QStringList tabs;
        auto* tw = d.findChild<QTabWidget*>();
        for (int i = 0; i < tw->count(); ++i)
            tabs << tw->tabText(i);
        EXPECT_EQ(tabs, (QStringList{"皮肤", "外观", "文字", "标记", "工具订制", "系统"}));
        box->buttons().first()->click();
    };
    win_->ui_->open_style_settings();
    win_->ui_->open_style_settings();
    EXPECT_EQ(win_->pending_delays().value(QStringLiteral("style_dlg"), -1), 0);
    EXPECT_EQ(win_->run_deferred().count(QStringLiteral("style_dlg")), 1);
    EXPECT_FALSE(QFile::exists(config_file()));
    EXPECT_EQ(win_->icons_set_.size(), 0);
    EXPECT_TRUE(answers.boxes_.isEmpty());
}

TEST_F(StyleDialog, TheFirstTabComesWithTheDialogAndTheOthersOnTheNextTurns)
{
    dlg_ = build_style_settings_dialog(*win_->ui_);
    EXPECT_NE(dlg_->findChild<QListWidget*>(QStringLiteral("skin_list")), nullptr);
    EXPECT_EQ(dlg_->findChild<QComboBox*>(QStringLiteral("music_combo")), nullptr);
    EXPECT_EQ(dlg_->findChild<QTableWidget*>(QStringLiteral("tool_table")), nullptr);
    dlg_->show();
    const QDeadlineTimer bound(5000);
    while (!dlg_->findChild<QComboBox*>(QStringLiteral("music_combo")) && !bound.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_NE(dlg_->findChild<QComboBox*>(QStringLiteral("music_combo")), nullptr);
    EXPECT_NE(dlg_->findChild<QTableWidget*>(QStringLiteral("tool_table")), nullptr);
    EXPECT_EQ(dlg_->findChildren<QFontComboBox*>().size(), 10); // nine text roles and the marks
}

TEST_F(StyleDialog, FontBoxesShowWholeNames)
{
    // A long family name, as a Chinese font's fallback often is.
    const QString long_name = QStringLiteral("Noto Sans Mono CJK SC");
    if (!QFontDatabase::families().contains(long_name))
        GTEST_SKIP() << "font not installed: " << long_name.toStdString();
    win_->host_config().set("week_font_family", long_name.toStdString());
    open();
    dlg_->findChild<QTabWidget*>()->setCurrentIndex(2);
    QCoreApplication::processEvents();
    const auto whole = [](QFontComboBox* box) {
        QLineEdit* edit = box->lineEdit();
        return edit->contentsRect().width() >= edit->fontMetrics().horizontalAdvance(box->currentText());
    };
    auto* week = find<QFontComboBox>("week_font_combo");
    ASSERT_EQ(week->currentText(), long_name);
    EXPECT_TRUE(whole(week)) << week->width();
    // The boxes stay one column of one width, never below the laid-out 120.
    for (QFontComboBox* box : dlg_->findChild<QTabWidget*>()->widget(2)->findChildren<QFontComboBox*>()) {
        EXPECT_EQ(box->width(), week->width()) << box->objectName().toStdString();
        EXPECT_GE(box->width(), 120);
    }
    // A longer name chosen later widens them too.
    auto* status = find<QFontComboBox>("status_font_combo");
    status->setCurrentFont(QFont(QStringLiteral("Noto Serif CJK SC")));
    QCoreApplication::processEvents();
    EXPECT_TRUE(whole(status));
    EXPECT_EQ(week->width(), status->width());
}

TEST_F(StyleDialog, AppearanceColoursReachTheWindowAndTheFile)
{
    open();
    DialogAnswers answers;
    struct Case {
        const char* button;
        const char* key;
        QColor colour;
        std::function<QString()> shown; // what the window shows afterwards
    };
    const Case cases[] = {
        {"bg_btn", "window_bg_color", QColor("#102030"), [&] { return sheet_of(win_->central_); }},
        // Light enough for the default black title text, so it is shown as chosen.
        {"title_bg_btn", "title_bg_color", QColor("#c0d0e0"), [&] { return sheet_of(win_->w_.title_bar); }},
        {"week_bg_btn", "week_bg_color", QColor("#708090"), [&] { return sheet_of(win_->w_.week_header_widget); }},
        {"today_bg_btn", "today_bg_color", QColor("#a0b0c0"), [&] { return sheet_of(win_->today_cell_); }},
        {"grid_color_btn", "grid_color", QColor("#d0e0f0"), [&] { return sheet_of(win_->today_cell_); }},
        {"right_bg_btn", "right_bg_color", QColor("#112233"), nullptr},
        {"cal_bg_btn", "calendar_bg_color", QColor("#445566"), nullptr},
        {"popup_bg_btn", "popup_bg_color", QColor("#778899"), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        answers.colours_ = {c.colour};
        click(c.button);
        settle();
        EXPECT_EQ(saved_config()[c.key], c.colour.name().toStdString());
        EXPECT_TRUE(
            sheet_of(find<QPushButton>(c.button)).startsWith(QStringLiteral("background-color: ") + c.colour.name()));
        if (c.shown) {
            const QString shown = c.shown();
            EXPECT_TRUE(
                shown.contains(
                    QStringLiteral("rgba(%1, %2, %3,").arg(c.colour.red()).arg(c.colour.green()).arg(c.colour.blue()))
                || shown.contains(c.colour.name()))
                << shown.toStdString();
        }
    }
    // A cancelled colour dialog changes nothing.
    const QString before = sheet_of(win_->w_.title_bar);
    const int refreshes = win_->refreshes_;
    answers.colours_ = {QColor()};
    click("title_bg_btn");
    settle();
    EXPECT_EQ(saved_config()["title_bg_color"], "#c0d0e0");
    EXPECT_EQ(sheet_of(win_->w_.title_bar), before);
    EXPECT_EQ(win_->refreshes_, refreshes);
}

// A colour button shows the picked colour as its ground; its "选择颜色" reads
// on it at 3:1 however dark the pick, through each of the pickers that set it.
TEST_F(StyleDialog, AColourButtonsLabelReadsOnThePickedColour)
{
    open();
    DialogAnswers answers;
    struct Case {
        const char* button;
        QColor colour;
    };
    for (const Case& c :
         {Case{"cal_bg_btn", QColor("#202020")}, Case{"bg_btn", QColor("#101418")},
          Case{"title_bg_btn", QColor("#000000")}, Case{"popup_bg_btn", QColor("#1a1a40")},
          Case{"current_month_color_btn", QColor("#000000")}, Case{"title_color_btn", QColor("#202020")}}) {
        SCOPED_TRACE(c.button);
        answers.colours_ = {c.colour};
        click(c.button);
        settle();
        auto* button = find<QPushButton>(c.button);
        ASSERT_EQ(button->text(), QStringLiteral("选择颜色"));
        const test::DrawnMark drawn = test::drawn_mark(*button);
        // The style shades the face a little; it stays the dark pick.
        EXPECT_LT(_contrast_ratio(drawn.ground, c.colour), 1.5) << drawn.ground.name().toStdString();
        EXPECT_GE(_contrast_ratio(drawn.letter, drawn.ground), kReadableContrast);
    }
}

TEST_F(StyleDialog, AppearanceSlidersAndSpinBoxes)
{
    open();
    struct Case {
        const char* slider;
        const char* key;
        int value;
        std::function<QString()> shown;
    };
    const Case cases[] = {
        {"alpha_slider", "window_alpha", 120, [&] { return sheet_of(win_->central_); }},
        {"title_bg_alpha_slider", "title_bg_alpha", 200, [&] { return sheet_of(win_->w_.title_bar); }},
        {"week_bg_alpha_slider", "week_bg_alpha", 140, [&] { return sheet_of(win_->w_.week_header_widget); }},
        {"today_bg_alpha_slider", "today_bg_alpha", 150, [&] { return sheet_of(win_->today_cell_); }},
        {"cal_bg_alpha_slider", "calendar_bg_alpha", 128, nullptr},
        {"right_bg_alpha_slider", "right_bg_alpha", 170, nullptr},
        {"popup_bg_alpha_slider", "popup_bg_alpha", 180, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slider);
        find<QSlider>(c.slider)->setValue(c.value);
        settle();
        EXPECT_EQ(saved_config()[c.key], c.value);
        EXPECT_EQ(find<QLabel>((std::string(c.slider) + "_label").c_str())->text(), QString::number(c.value));
        if (c.shown)
            EXPECT_TRUE(c.shown().contains(QStringLiteral(", %1)").arg(c.value))) << c.shown().toStdString();
    }
    find<QSpinBox>("icon_size_spin")->setValue(40);
    settle();
    EXPECT_EQ(saved_config()["icon_button_size"], 40);
    EXPECT_EQ(win_->w_.settings_btn->size(), QSize(40, 40));
    find<QSpinBox>("grid_width_spin")->setValue(3);
    settle();
    EXPECT_EQ(saved_config()["grid_width"], 3);
    EXPECT_TRUE(sheet_of(win_->today_cell_).contains(QStringLiteral("border: 3px solid")));
}

TEST_F(StyleDialog, TextRolesRestyleTheWindow)
{
    open();
    DialogAnswers answers;
    find<QSpinBox>("title_size_spin")->setValue(15);
    find<QComboBox>("title_weight_combo")->setCurrentText(QStringLiteral("normal"));
    EXPECT_EQ(win_->pending_delays().value(QStringLiteral("apply_styles"), -1), 0); // restyle waits for a later turn
    settle();
    EXPECT_EQ(saved_config()["title_font_size"], 15);
    EXPECT_EQ(saved_config()["title_font_weight"], "normal");
    EXPECT_EQ(win_->w_.title_label->font().pointSize(), 15);
    EXPECT_EQ(win_->w_.title_label->font().weight(), QFont::Normal);

    find<QFontComboBox>("title_font_combo")->setCurrentFont(QFont(QStringLiteral("DejaVu Serif")));
    settle();
    EXPECT_EQ(saved_config()["title_font_family"], win_->w_.title_label->font().family().toStdString());

    answers.colours_ = {QColor("#336699")};
    click("title_color_btn");
    settle();
    EXPECT_EQ(saved_config()["title_text_color"], "#336699");
    EXPECT_TRUE(sheet_of(win_->w_.title_label).startsWith(QStringLiteral("color: rgba(51, 102, 153, 255)")));
    EXPECT_TRUE(sheet_of(find<QPushButton>("title_color_btn")).startsWith(QStringLiteral("background-color: #336699")));

    find<QSlider>("title_alpha_slider")->setValue(100);
    settle();
    EXPECT_EQ(saved_config()["title_alpha"], 100);
    EXPECT_TRUE(sheet_of(win_->w_.title_label).startsWith(QStringLiteral("color: rgba(51, 102, 153, 100)")));

    // Every row edits its own keys.
    for (const char* prefix :
         {"week", "current_month", "other_month", "festival", "task", "right", "status", "popup"}) {
        SCOPED_TRACE(prefix);
        const std::string p = prefix;
        find<QSpinBox>((p + "_size_spin").c_str())->setValue(9);
        find<QComboBox>((p + "_weight_combo").c_str())->setCurrentText(QStringLiteral("bold"));
        find<QSlider>((p + "_alpha_slider").c_str())->setValue(77);
        const Json saved = saved_config();
        EXPECT_EQ(saved[p + "_font_size"], 9);
        EXPECT_EQ(saved[p + "_font_weight"], "bold");
        EXPECT_EQ(saved[p + "_alpha"], 77);
    }
    settle();
    EXPECT_EQ(win_->w_.week_labels.first()->font().pointSize(), 9);
    EXPECT_EQ(win_->w_.status_label->font().weight(), QFont::Bold);
}

TEST_F(StyleDialog, MarksAndTheirPreview)
{
    open();
    DialogAnswers answers;
    QLabel* rest = find<QLabel>("preview_holiday_label");
    QLabel* work = find<QLabel>("preview_workday_label");
    EXPECT_EQ(rest->size(), QSize(24, 24)); // styled from the settings at once
    // The preview draws the default grounds as set; the white letter, 2.8:1
    // on the green, turns to the colour that reads.
    for (const auto& [label, ground] : {std::pair{rest, "#ff0000"}, std::pair{work, "#4caf50"}}) {
        const test::DrawnMark drawn = test::drawn_mark(*label);
        EXPECT_EQ(drawn.ground.name().toStdString(), ground);
        EXPECT_GE(_contrast_ratio(drawn.letter, drawn.ground), 3.0) << ground;
    }

    find<QSlider>("mark_size_slider")->setValue(40);
    find<QSlider>("mark_bg_alpha_slider")->setValue(0);
    find<QSlider>("mark_radius_slider")->setValue(6);
    find<QSpinBox>("mark_font_size_spin")->setValue(20);
    find<QComboBox>("mark_weight_combo")->setCurrentText(QStringLiteral("normal"));
    const Json saved = saved_config();
    EXPECT_EQ(saved["mark_size"], 40);
    EXPECT_EQ(saved["mark_bg_alpha"], 0);
    EXPECT_EQ(saved["mark_border_radius"], 6);
    EXPECT_EQ(saved["mark_font_size"], 20);
    EXPECT_EQ(saved["mark_font_weight"], "normal");
    EXPECT_EQ(rest->size(), QSize(40, 40));
    EXPECT_EQ(work->size(), QSize(40, 40));
    EXPECT_TRUE(sheet_of(rest).startsWith(QStringLiteral("background-color: rgba(255, 0, 0, 0);")));
    EXPECT_TRUE(sheet_of(rest).contains(QStringLiteral("font-weight: normal;")));
    EXPECT_EQ(win_->holiday_mark_->size(), QSize(40, 40));
    EXPECT_TRUE(sheet_of(win_->holiday_mark_).contains(QStringLiteral("border-radius: 6px")));

    const QString swatch_before = sheet_of(find<QPushButton>("mark_holiday_bg_btn"));
    answers.colours_ = {QColor("#0000ff")};
    click("mark_holiday_bg_btn");
    EXPECT_EQ(saved_config()["mark_holiday_bg_color"], "#0000ff");
    EXPECT_TRUE(sheet_of(rest).startsWith(QStringLiteral("background-color: rgba(0, 0, 255, 0);")));
    EXPECT_TRUE(sheet_of(win_->holiday_mark_).startsWith(QStringLiteral("background-color: rgba(0, 0, 255, 0);")));
    EXPECT_EQ(sheet_of(find<QPushButton>("mark_holiday_bg_btn")), swatch_before);

    answers.colours_ = {QColor("#00ff00")};
    click("mark_workday_bg_btn");
    EXPECT_EQ(saved_config()["mark_workday_bg_color"], "#00ff00");
    EXPECT_TRUE(sheet_of(work).startsWith(QStringLiteral("background-color: rgba(0, 255, 0, 0);")));

    answers.colours_ = {QColor("#123456")};
    click("mark_text_color_btn");
    EXPECT_EQ(saved_config()["mark_text_color"], "#123456");
    EXPECT_TRUE(sheet_of(rest).contains(QStringLiteral("color: #123456;")));
    EXPECT_TRUE(sheet_of(win_->holiday_mark_).contains(QStringLiteral("color: #123456;")));

    find<QFontComboBox>("mark_font_combo")->setCurrentFont(QFont(QStringLiteral("DejaVu Serif")));
    const std::string family = saved_config()["mark_font_family"].get<std::string>();
    EXPECT_FALSE(family.empty());
    EXPECT_TRUE(sheet_of(rest).contains(QStringLiteral("font-family: ") + QString::fromStdString(family)));
}

TEST_F(StyleDialog, ToolCustomisation)
{
    win_->host_config().put("tool_enabled", {{"Korvane日历", false}, {"Korvane", true}});
    open();
    auto* table = find<QTableWidget>("tool_table");
    auto* fixed = qobject_cast<QComboBox*>(table->cellWidget(0, 2));
    EXPECT_EQ(fixed->currentText(), QStringLiteral("是"));
    EXPECT_FALSE(fixed->isEnabled());
    EXPECT_EQ(table->item(0, 0)->toolTip(), QStringLiteral("主程序，必须显示，不可关闭"));
    auto* name0 = qobject_cast<QLineEdit*>(table->cellWidget(0, 1));
    EXPECT_EQ(name0->placeholderText(), QStringLiteral("默认：Korvane日历"));
    EXPECT_FALSE(QFile::exists(config_file()));

    QTest::keyClicks(name0, QStringLiteral("My"));
    EXPECT_EQ(win_->w_.title_label->text(), QStringLiteral("My"));
    EXPECT_EQ(win_->windowTitle(), QStringLiteral("My"));
    qobject_cast<QComboBox*>(table->cellWidget(3, 2))->setCurrentIndex(1); // 股票行情: 否
    EXPECT_TRUE(win_->tool_buttons_.value(QStringLiteral("股票行情"))->isHidden());
    auto* name1 = qobject_cast<QLineEdit*>(table->cellWidget(1, 1));
    name1->setText(QStringLiteral("  找 "));
    EXPECT_EQ(win_->tool_buttons_.value(QStringLiteral("文件搜索"))->text(), QStringLiteral("找"));

    const Json saved = saved_config();
    Json want_enabled = Json::object();
    for (const char* k : {"Korvane日历", "文件搜索", "文件提取", "股票行情", "股票回测", "内存释放", "计算器"})
        want_enabled[k] = std::string(k) != "股票行情";
    EXPECT_EQ(saved["tool_enabled"], want_enabled);
    EXPECT_EQ(saved["tool_custom_name"]["文件搜索"], "找");
    EXPECT_EQ(saved["tool_custom_name"].size(), 7u);

    name0->clear();
    EXPECT_EQ(win_->w_.title_label->text(), QStringLiteral("Korvane日历"));
}

// Enter on a skin chosen with the keyboard applies it, as "应用皮肤" does,
// and the dialog stays open.
TEST_F(StyleDialog, EnterOnASkinAppliesItAndKeepsTheDialogOpen)
{
    open();
    DialogAnswers answers;
    auto* list = find<QListWidget>("skin_list");
    list->setFocus();
    list->setCurrentItem(list->findItems(QStringLiteral("暗黑皮肤"), Qt::MatchExactly).first());
    bool closed = false;
    QObject::connect(dlg_, &QDialog::finished, [&closed] { closed = true; });
    QTest::keyClick(list, Qt::Key_Return);
    settle();
    EXPECT_FALSE(closed);
    EXPECT_TRUE(dlg_->isVisible());
    EXPECT_EQ(saved_config()["current_skin"], "暗黑皮肤");
    EXPECT_EQ(find<QLabel>("preview_label")->text().section(QLatin1Char('\n'), 0, 0), QStringLiteral("暗黑皮肤"));
    EXPECT_EQ(answers.boxes_.last(), QStringLiteral("提示|已应用皮肤：暗黑皮肤"));
}

TEST_F(StyleDialog, Skins)
{
    open();
    DialogAnswers answers;
    auto* list = find<QListWidget>("skin_list");
    QLabel* preview = find<QLabel>("preview_label");
    ASSERT_GE(list->count(), 6);
    EXPECT_EQ(list->currentItem()->text(), QStringLiteral("默认皮肤"));
    EXPECT_EQ(list->item(0)->foreground().color(), QColor(0, 150, 0));

    // A click previews only.
    QListWidgetItem* dark = list->findItems(QStringLiteral("暗黑皮肤"), Qt::MatchExactly).first();
    const QRect rect = list->visualItemRect(dark);
    list->scrollToItem(dark);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(dark).center());
    (void)rect;
    const QString dark_bg = QString::fromStdString(skins()["暗黑皮肤"]["window_bg_color"].get<std::string>());
    EXPECT_EQ(preview->text(), QStringLiteral("暗黑皮肤\n") + dark_bg);
    EXPECT_FALSE(QFile::exists(config_file()));

    // The switch goes on over later turns with the window held unpainted:
    // nothing shows half in the old skin, and the box comes at its end.
    const QString central_before = sheet_of(win_->central_);
    const int boxes_before = static_cast<int>(answers.boxes_.size());
    click("apply_skin_btn");
    EXPECT_FALSE(win_->updatesEnabled());
    EXPECT_EQ(sheet_of(win_->central_), central_before);
    EXPECT_EQ(answers.boxes_.size(), boxes_before);
    EXPECT_FALSE(win_->pending_delays().isEmpty());
    settle();
    EXPECT_TRUE(win_->updatesEnabled());
    Json saved = saved_config();
    EXPECT_EQ(saved["current_skin"], "暗黑皮肤");
    EXPECT_EQ(saved["window_bg_color"], dark_bg.toStdString());
    EXPECT_TRUE(sheet_of(win_->central_)
                    .contains(QStringLiteral("rgba(%1, %2, %3,")
                                  .arg(QColor(dark_bg).red())
                                  .arg(QColor(dark_bg).green())
                                  .arg(QColor(dark_bg).blue())));
    EXPECT_EQ(answers.boxes_.last(), QStringLiteral("提示|已应用皮肤：暗黑皮肤"));

    // Saving: empty name refused, trimmed name stored with the 14 keys.
    QStringList names = {QStringLiteral("   "), QStringLiteral("  我的皮肤 ")};
    answers.other_ = [&](QDialog& d) {
        auto* edit = d.findChild<QLineEdit*>(QStringLiteral("skin_name_edit"));
        auto* box = d.findChild<QDialogButtonBox*>();
        for (const QString& n : names) {
            edit->setText(n);
            box->button(QDialogButtonBox::Ok)->click();
            if (d.result() == QDialog::Accepted)
                return;
        }
        d.reject();
    };
    click("save_skin_btn");
    EXPECT_TRUE(answers.boxes_.contains(QStringLiteral("错误|皮肤名称不能为空")));
    EXPECT_EQ(answers.boxes_.last(), QStringLiteral("成功|皮肤 '我的皮肤' 已保存"));
    ASSERT_TRUE(skins().contains("我的皮肤"));
    EXPECT_EQ(skins()["我的皮肤"].size(), 14u);
    EXPECT_EQ(skins()["我的皮肤"]["window_bg_color"], dark_bg.toStdString());
    EXPECT_EQ(saved_config()["current_skin"], "我的皮肤");
    EXPECT_EQ(list->item(list->count() - 1)->text(), QStringLiteral("我的皮肤"));
    EXPECT_EQ(list->item(list->count() - 1)->foreground().color(), QColor(0, 150, 0));

    // An existing name needs a confirmation; "取消" keeps the old skin.
    const Json builtin = skins()["暖阳皮肤"];
    names = {QStringLiteral("暖阳皮肤")};
    answers.press_ = QStringLiteral("取消");
    click("save_skin_btn");
    EXPECT_EQ(answers.boxes_.last(), QStringLiteral("确认|皮肤 '暖阳皮肤' 已存在，是否覆盖？"));
    EXPECT_EQ(skins()["暖阳皮肤"], builtin);
}

TEST_F(StyleDialog, SystemTab)
{
    QDir().mkpath(data_file(QStringLiteral("music")));
    QDir().mkpath(data_file(QStringLiteral("icon")));
    for (const char* n : {"b.mp3", "A.WAV", "notes.txt"})
        write_bytes(data_file(QStringLiteral("music/") + QString::fromLatin1(n)), "x");
    QPixmap px(8, 8);
    px.fill(Qt::red);
    for (const char* n : {"a.png", "Z.png"})
        px.save(data_file(QStringLiteral("icon/") + QString::fromLatin1(n)), "PNG");
    write_bytes(data_file(QStringLiteral("icon/bad.ico")), "not an icon");
    win_->auto_start_ = true;
    open();
    DialogAnswers answers;

    auto* check = find<QCheckBox>("auto_start_check");
    EXPECT_TRUE(check->isChecked());
    win_->auto_start_writable_ = false;
    check->click();
    EXPECT_TRUE(check->isChecked()); // the failed change is taken back
    win_->auto_start_writable_ = true;
    check->click();
    EXPECT_FALSE(win_->auto_start_);

    auto* music = find<QComboBox>("music_combo");
    QStringList items;
    for (int i = 0; i < music->count(); ++i)
        items << music->itemText(i);
    items.sort();
    EXPECT_EQ(items, (QStringList{"A.WAV", "b.mp3", "系统默认提示音"}));
    music->setCurrentIndex(music->findText(QStringLiteral("b.mp3")));
    settle();
    EXPECT_EQ(answers.boxes_.last(), QStringLiteral("成功|提醒音乐已更新为：b.mp3"));
    EXPECT_EQ(saved_config()["reminder_music_file"], data_file(QStringLiteral("music/b.mp3")).toStdString());
    EXPECT_EQ(find<QLabel>("music_path_label")->text(), QStringLiteral("b.mp3"));
    const int boxes = answers.boxes_.size();
    click("music_refresh_btn");
    EXPECT_EQ(answers.boxes_.size(), boxes);
    EXPECT_EQ(music->currentText(), QStringLiteral("b.mp3"));
    QFile::remove(data_file(QStringLiteral("music/A.WAV")));
    music->setCurrentIndex(music->findText(QStringLiteral("A.WAV")));
    settle();
    EXPECT_EQ(answers.boxes_.last(), QStringLiteral("错误|无法加载音乐文件"));
    music->setCurrentIndex(0);
    settle();
    EXPECT_EQ(answers.boxes_.last(), QStringLiteral("提示|已恢复默认提示音"));
    EXPECT_EQ(saved_config()["reminder_music_file"], "");
    EXPECT_EQ(win_->source_clears_, 1);

    auto* test_btn = find<QPushButton>("test_music_btn");
    // On the light group the idle orange #ff9800 reads at 2.0:1 and takes
    // its nearest shade that reads; the playing red #ff4444 (3.1:1) stays.
    const QColor group(QStringLiteral("#f5f5f5"));
    const QString idle = _readable_ink(QColor(QStringLiteral("#ff9800")), group).name();
    EXPECT_LT(_contrast_ratio(QColor(idle), group), 3.3);
    EXPECT_TRUE(
        sheet_of(test_btn).startsWith(QStringLiteral("QPushButton { color: %1; border: 1px solid %1;").arg(idle)));
    click("test_music_btn");
    EXPECT_EQ(test_btn->text(), QStringLiteral("停止播放"));
    EXPECT_TRUE(
        sheet_of(test_btn).startsWith(QStringLiteral("QPushButton { color: #ff4444; border: 1px solid #ff4444;")));
    click("test_music_btn");
    EXPECT_EQ(test_btn->text(), QStringLiteral("测试播放"));
    EXPECT_EQ(win_->stops_, 1);
    // The sound ending by itself, or a play that found no audio output, puts
    // the button back; news of other sounds leaves an idle button alone.
    click("test_music_btn");
    ASSERT_TRUE(win_->sound_ended_ && win_->sound_without_output_);
    win_->sound_ended_();
    EXPECT_EQ(test_btn->text(), QStringLiteral("测试播放"));
    win_->sound_without_output_();
    EXPECT_EQ(test_btn->text(), QStringLiteral("测试播放"));
    click("test_music_btn");
    win_->sound_without_output_();
    EXPECT_EQ(test_btn->text(), QStringLiteral("无可用音频设备"));
    click("test_music_btn");
    EXPECT_EQ(test_btn->text(), QStringLiteral("测试播放"));
    // A file that cannot be played puts the button back and says why; news
    // of it while no test plays (a reminder's ring) is not the test's.
    ASSERT_TRUE(win_->sound_failed_);
    const int boxes_before_failure = answers.boxes_.size();
    win_->sound_failed_(QStringLiteral("提醒音.wav：没有权限"));
    EXPECT_EQ(answers.boxes_.size(), boxes_before_failure);
    click("test_music_btn");
    win_->sound_failed_(QStringLiteral("提醒音.wav：没有权限"));
    EXPECT_EQ(test_btn->text(), QStringLiteral("测试播放"));
    EXPECT_EQ(answers.boxes_.last(),
              QStringLiteral("提示|播放音乐失败，请检查音乐文件是否有效（提醒音.wav：没有权限）"));
    win_->play_ok_ = false;
    click("test_music_btn");
    EXPECT_EQ(test_btn->text(), QStringLiteral("测试播放"));
    EXPECT_EQ(answers.boxes_.last(), QStringLiteral("提示|播放音乐失败，请检查音乐文件是否有效"));

    auto* icons = find<QComboBox>("icon_combo");
    QStringList icon_items;
    for (int i = 0; i < icons->count(); ++i)
        icon_items << icons->itemText(i);
    EXPECT_EQ(icon_items, (QStringList{"软件默认图标", "Z.png", "a.png", "bad.ico"}));
    EXPECT_EQ(find<QLabel>("icon_preview")->text(), QStringLiteral("默认"));
    {
        // The choice is written after the click, off this thread.
        const WritesOnThisThread in_the_click;
        icons->setCurrentIndex(2);
        EXPECT_EQ(in_the_click.count(), 0);
    }
    settle();
    EXPECT_EQ(saved_config()["app_icon_file"], Json(data_file(QStringLiteral("icon/a.png")).toStdString()));
    EXPECT_EQ(win_->icons_set_.last(), data_file(QStringLiteral("icon/a.png")));
    EXPECT_EQ(find<QLabel>("icon_note")->text(), QStringLiteral("💡 已应用：a.png\u3000（窗口与任务栏图标已同步）"));
    EXPECT_TRUE(find<QLabel>("icon_preview")->text().isEmpty());
    icons->setCurrentIndex(3);
    EXPECT_EQ(find<QLabel>("icon_note")->text(), QStringLiteral("⚠ 无法读取该图标文件，请换一个 .ico / .png 文件"));
    click("icon_reset_btn");
    EXPECT_EQ(win_->icons_set_.last(), QString());
    EXPECT_EQ(icons->currentIndex(), 0);

    find<QSpinBox>("width_spin")->setValue(640);
    find<QSpinBox>("height_spin")->setValue(320);
    EXPECT_EQ(saved_config()["popup_width"], 640);
    EXPECT_EQ(saved_config()["popup_height"], 320);
    click("preview_btn");
    EXPECT_EQ(win_->preview_popups_, 1);

    click("settings_up_btn");
    click("settings_down_btn");
    ASSERT_EQ(win_->cloud_.calls_.size(), 2);
    EXPECT_EQ(win_->cloud_.calls_[0].mode, QStringLiteral("upload"));
    EXPECT_EQ(win_->cloud_.calls_[1].mode, QStringLiteral("download"));
    EXPECT_EQ(win_->cloud_.calls_[1].module, QStringLiteral("settings"));
    EXPECT_EQ(
        win_->cloud_.calls_[1].files,
        (QStringList{config_file(), window_config_file(), file_search_settings_file(), file_manage_settings_file()}));
    // After a download the settings are read again from the files.
    Json replaced = saved_config();
    replaced["popup_width"] = 777;
    save_json(config_file(), replaced);
    win_->cloud_.last_reload_();
    EXPECT_EQ(win_->host_config().get("popup_width"), 777);
}

TEST(StyleDialogTheme, DarkPaletteGivesDarkGroupBoxes)
{
    const QPalette saved = QApplication::palette();
    QPalette dark = saved;
    dark.setColor(QPalette::Window, QColor(0x1e, 0x1e, 0x1e));
    QApplication::setPalette(dark);
    StandInWindow win;
    std::unique_ptr<QDialog> dlg(build_style_settings_dialog(*win.ui_));
    finish_style_settings_dialog(dlg.get());
    QApplication::setPalette(saved);
    const auto groups = dlg->findChildren<QGroupBox*>();
    ASSERT_FALSE(groups.isEmpty());
    for (QGroupBox* g : groups)
        EXPECT_TRUE(g->styleSheet().contains(QStringLiteral("background-color: #2d2d31;")));
    EXPECT_TRUE(
        dlg->findChild<QTableWidget*>(QStringLiteral("tool_table"))->styleSheet().contains(QStringLiteral("#252528")));
}

TEST(StyleDialogEntry, OpensWhenTheMusicFolderCannotBeMadeAndSaysWhy)
{
    // As on a read-only data folder: the folder cannot be made (here a file
    // holds its name, which no rights can get past).
    StandInWindow win(false);
    const QString music = data_file(QStringLiteral("music"));
    write_bytes(music, "a file where the music folder belongs");
    DialogAnswers answers;
    QStringList notes;
    QStringList entries;
    answers.other_ = [&](QDialog& d) {
        finish_style_settings_dialog(&d);
        auto* note = d.findChild<QLabel*>(QStringLiteral("music_dir_note"));
        ASSERT_NE(note, nullptr);
        notes << (note->isHidden() ? QString() : note->text());
        auto* combo = d.findChild<QComboBox*>(QStringLiteral("music_combo"));
        for (int i = 0; i < combo->count(); ++i)
            entries << combo->itemText(i);
        // Once the folder can be made, 刷新 makes it and the note goes.
        QFile::remove(music);
        QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("music_refresh_btn")), Qt::LeftButton);
        notes << (note->isHidden() ? QString() : note->text());
        d.reject();
    };
    win.ui_->open_style_settings(); // no deferral queue: at once
    EXPECT_TRUE(answers.boxes_.isEmpty()) << answers.boxes_.join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(notes.size(), 2);
    EXPECT_TRUE(notes[0].startsWith(QStringLiteral("⚠ 无法创建音乐目录：") + QDir::toNativeSeparators(music)
                                    + QStringLiteral("（")))
        << notes[0].toStdString();
    EXPECT_EQ(entries, QStringList{QStringLiteral("系统默认提示音")});
    EXPECT_EQ(notes[1], QString());
    EXPECT_TRUE(QFileInfo(music).isDir());
}

// A change made while config.json cannot be written: the change is seen at
// once, and the user is told, with the cause, that it was not kept; no
// message claims it was saved.
TEST_F(StyleDialog, AChangeThatCannotBeSavedIsToldWithItsCause)
{
    QDir().mkpath(data_file(QStringLiteral("music")));
    QDir().mkpath(data_file(QStringLiteral("icon")));
    write_bytes(data_file(QStringLiteral("music/b.mp3")), "x");
    QPixmap px(8, 8);
    px.fill(Qt::red);
    px.save(data_file(QStringLiteral("icon/a.png")), "PNG");
    struct Case {
        const char* name;
        std::function<void()> change;
        std::function<void()> seen; // the change holds for this run
        const char* box;            // the box's text starts so; empty: no box
        const char* note;           // else the icon section's note line
    };
    const Case cases[] = {
        {"reminder music",
         [this] {
             auto* music = find<QComboBox>("music_combo");
             music->setCurrentIndex(music->findText(QStringLiteral("b.mp3")));
         },
         [this] { EXPECT_EQ(find<QLabel>("music_path_label")->text(), QStringLiteral("b.mp3")); },
         "「提醒音乐」的更改未能保存到 config.json：磁盘空间不足\n本次运行中仍然有效", ""},
        {"app icon",
         [this] {
             auto* icons = find<QComboBox>("icon_combo");
             icons->setCurrentIndex(icons->findText(QStringLiteral("a.png")));
         },
         [this] { EXPECT_EQ(win_->icons_set_.last(), data_file(QStringLiteral("icon/a.png"))); }, "",
         "⚠ 「程序图标」未能保存到 config.json（磁盘空间不足），下次启动将恢复为原来的设置"},
        {"skin",
         [this] {
             auto* list = find<QListWidget>("skin_list");
             list->setCurrentItem(list->findItems(QStringLiteral("暗黑皮肤"), Qt::MatchExactly).first());
             click("apply_skin_btn");
             settle();
         },
         [this] { EXPECT_EQ(win_->host_config().get_current_skin(), "暗黑皮肤"); },
         "「皮肤」的更改未能保存到 config.json：磁盘空间不足", ""},
        {"calendar alpha", [this] { find<QSlider>("cal_bg_alpha_slider")->setValue(77); },
         [this] { EXPECT_EQ(find<QLabel>("cal_bg_alpha_slider_label")->text(), QStringLiteral("77")); },
         "「样式设置」的更改未能保存到 config.json：磁盘空间不足", ""},
        {"tool bar",
         [this] {
             auto* table = find<QTableWidget>("tool_table");
             qobject_cast<QComboBox*>(table->cellWidget(3, 2))->setCurrentIndex(1);
         },
         [this] { EXPECT_TRUE(win_->tool_buttons_.value(QStringLiteral("股票行情"))->isHidden()); },
         "「工具栏自定义」的更改未能保存到 config.json：磁盘空间不足", ""},
    };
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DialogAnswers answers;
        _set_atomic_write_fault([](AtomicWriteStep step) { return step == AtomicWriteStep::rename ? ENOSPC : 0; });
        c.change();
        settle();
        _set_atomic_write_fault({});
        c.seen();
        EXPECT_FALSE(QFile::exists(config_file()));
        if (*c.box) {
            ASSERT_EQ(answers.boxes_.size(), 1) << answers.boxes_.join(QLatin1Char('\n')).toStdString();
            EXPECT_TRUE(answers.boxes_.first().startsWith(QStringLiteral("设置未保存|") + QString::fromUtf8(c.box)))
                << answers.boxes_.first().toStdString();
        } else {
            EXPECT_TRUE(answers.boxes_.isEmpty()) << answers.boxes_.join(QLatin1Char('\n')).toStdString();
            EXPECT_EQ(find<QLabel>("icon_note")->text(), QString::fromUtf8(c.note));
        }
    }
}

} // namespace
