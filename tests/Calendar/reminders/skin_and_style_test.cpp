#include "Calendar/core/config.h"
#include "Calendar/core/data_paths.h"
#include "Calendar/core/widgets/dialog_exec.h"
#include "Calendar/core/skins.h"
#include "Calendar/core/widgets/widget_style_sheet.h"
#include "Calendar/reminders/skin_manager_dialog.h"
#include "Calendar/reminders/style_change_handlers.h"
#include "support/settled_saves.h"
#include "support/temp_data_dir.h"

#include <QColorDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <gtest/gtest.h>
#include <deque>
#include <memory>

using namespace brindle;

namespace {

// Scripted answers for the dialogs a step opens, in order.
class DialogScript {
public:
    using Answer = std::function<void(QDialog&)>;
    explicit DialogScript(std::deque<Answer> answers) : answers_(std::move(answers))
    {
        set_dialog_answer_hook([this](QDialog& d) {
            ASSERT_FALSE(answers_.empty()) << "unexpected dialog " << d.windowTitle().toStdString();
            seen_.push_back(d.windowTitle() + "|" + box_text(d));
            Answer next = std::move(answers_.front());
            answers_.pop_front();
            next(d);
        });
    }
    ~DialogScript() { set_dialog_answer_hook({}); }
    bool done() const { return answers_.empty(); }
    QStringList seen_;

private:
    static QString box_text(QDialog& d)
    {
        auto* box = qobject_cast<QMessageBox*>(&d);
        return box ? box->text() : QString();
    }
    std::deque<Answer> answers_;
};

DialogScript::Answer press(QMessageBox::StandardButton b)
{
    return [b](QDialog& d) { d.done(b); };
}

DialogScript::Answer pick_colour(const QColor& c)
{
    return [c](QDialog& d) {
        auto& dialog = static_cast<QColorDialog&>(d);
        dialog.setCurrentColor(c);
        dialog.accept();
    };
}

class SkinStyleTest : public ::testing::Test {
protected:
    test::TempDataDir data_;
    Config config_;
    QStringList calls_;
    AppearanceHooks hooks_{[this] { calls_ << "apply_styles"; },
                           [this] { calls_ << "update_window_background"; },
                           [this] { calls_ << "refresh_calendar"; },
                           {}};

    void SetUp() override { skins() = builtin_skins(); }
    void TearDown() override { skins() = builtin_skins(); }
    Json stored() { return load_json(config_file()); }
};

DialogScript::Answer name_dialog(const QString& name, std::deque<DialogScript::Answer>* nested = nullptr)
{
    return [name, nested](QDialog& d) {
        d.findChild<QLineEdit*>()->setText(name);
        // OK runs the save; only a successful save closes the dialog.
        d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        if (d.result() != QDialog::Accepted)
            d.reject();
        (void)nested;
    };
}

TEST_F(SkinStyleTest, DialogMarksAndPreviewsTheCurrentSkin)
{
    config_.set_current_skin("暗黑皮肤");
    SkinManagerDialog dialog(config_, hooks_);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("皮肤管理"));
    QListWidget* list = dialog.skin_list();
    ASSERT_EQ(list->count(), 6);
    EXPECT_EQ(list->currentItem()->text(), QStringLiteral("暗黑皮肤"));
    EXPECT_EQ(list->currentItem()->foreground().color(), QColor(0, 150, 0));
    EXPECT_FALSE(list->currentItem()->icon().isNull());
    EXPECT_EQ(list->item(0)->foreground().style(), Qt::NoBrush);
    const QString bg = QString::fromStdString(skins()["暗黑皮肤"]["window_bg_color"].get<std::string>());
    EXPECT_EQ(dialog.preview()->text(), QStringLiteral("暗黑皮肤\n") + bg);
    EXPECT_TRUE(dialog.preview()->styleSheet().startsWith("background-color: " + bg + "; color: #333;"));
}

TEST_F(SkinStyleTest, UnknownCurrentSkinLeavesNoRowAndAnEmptyPreview)
{
    config_.put("current_skin", "昨天保存的");
    SkinManagerDialog dialog(config_, hooks_);
    EXPECT_EQ(dialog.skin_list()->currentItem(), nullptr);
    EXPECT_TRUE(dialog.preview()->text().isEmpty());
    dialog.apply_skin(); // no current row: nothing at all
    EXPECT_TRUE(calls_.isEmpty());
}

TEST_F(SkinStyleTest, ApplyCopiesTheSkinRestylesAndTells)
{
    SkinManagerDialog dialog(config_, hooks_);
    dialog.skin_list()->setCurrentRow(2);
    DialogScript script({press(QMessageBox::Ok)});
    dialog.apply_skin();
    test::settle_saves();
    EXPECT_EQ(script.seen_, QStringList{QStringLiteral("提示|已应用皮肤：清新绿皮肤")});
    EXPECT_EQ(calls_, (QStringList{"apply_styles", "update_window_background", "refresh_calendar"}));
    EXPECT_EQ(stored()["current_skin"], Json("清新绿皮肤"));
    EXPECT_EQ(stored()["window_bg_color"], skins()["清新绿皮肤"]["window_bg_color"]);
    // The green mark stays on the skin that was current at opening.
    EXPECT_EQ(dialog.skin_list()->item(0)->foreground().color(), QColor(0, 150, 0));
}

TEST_F(SkinStyleTest, SavingNeedsANameAndConfirmsAnOverwrite)
{
    SkinManagerDialog dialog(config_, hooks_);
    {
        // Blank name: warning, the name dialog stays open (then cancelled).
        DialogScript script({name_dialog(QStringLiteral("   ")), press(QMessageBox::Ok)});
        dialog.save_current_as_skin();
        EXPECT_EQ(script.seen_,
                  (QStringList{QStringLiteral("保存当前皮肤|"), QStringLiteral("错误|皮肤名称不能为空")}));
    }
    {
        // An existing name, answered No: nothing replaced.
        DialogScript script({name_dialog(QStringLiteral("暗黑皮肤")), press(QMessageBox::No)});
        dialog.save_current_as_skin();
        EXPECT_EQ(script.seen_.last(), QStringLiteral("确认|皮肤 '暗黑皮肤' 已存在，是否覆盖？"));
        EXPECT_EQ(skins()["暗黑皮肤"].size(), builtin_skins()["暗黑皮肤"].size());
    }
    {
        DialogScript script({name_dialog(QStringLiteral("暗黑皮肤")), press(QMessageBox::Yes), press(QMessageBox::Ok)});
        dialog.save_current_as_skin();
        EXPECT_EQ(script.seen_.last(), QStringLiteral("成功|皮肤 '暗黑皮肤' 已保存"));
        EXPECT_TRUE(script.done());
    }
    const Json& replaced = skins()["暗黑皮肤"];
    ASSERT_EQ(replaced.size(), skin_group_keys().size());
    size_t i = 0;
    for (const auto& [key, value] : replaced.items())
        EXPECT_EQ(key, skin_group_keys()[i++]);
    EXPECT_EQ(replaced["window_bg_color"], config_.get("window_bg_color"));
    // A replaced built-in keeps its place in the table.
    EXPECT_EQ(config_.get_skin_names()[1], "暗黑皮肤");
    EXPECT_EQ(stored()["current_skin"], Json("暗黑皮肤"));
    QListWidgetItem* marked = dialog.skin_list()->item(1);
    EXPECT_EQ(marked->foreground().color(), QColor(0, 150, 0));
    EXPECT_TRUE(marked->icon().isNull());
}

TEST_F(SkinStyleTest, NewSkinGoesToTheEndOfTheTable)
{
    config_.put("window_bg_color", "#123456");
    SkinManagerDialog dialog(config_, hooks_);
    DialogScript script({name_dialog(QStringLiteral("  我的皮肤 ")), press(QMessageBox::Ok)});
    dialog.save_current_as_skin();
    EXPECT_EQ(config_.get_skin_names().back(), "我的皮肤");
    EXPECT_EQ(skins()["我的皮肤"]["window_bg_color"], Json("#123456"));
    EXPECT_EQ(dialog.skin_list()->count(), 7);
}

TEST_F(SkinStyleTest, ValueHandlersShowTheValueStoreItAndRefresh)
{
    StyleChangeHandlers h(config_, hooks_);
    using Handler = void (StyleChangeHandlers::*)(int, QLabel*);
    const std::tuple<Handler, const char*, const char*> cases[] = {
        {&StyleChangeHandlers::_on_today_bg_alpha_changed, "today_bg_alpha", "refresh_calendar"},
        {&StyleChangeHandlers::_on_window_alpha_changed, "window_alpha", "update_window_background"},
        {&StyleChangeHandlers::_on_title_bg_alpha_changed, "title_bg_alpha", "apply_styles"},
        {&StyleChangeHandlers::_on_right_bg_alpha_changed, "right_bg_alpha", "apply_styles"},
        {&StyleChangeHandlers::_on_week_bg_alpha_changed, "week_bg_alpha", "apply_styles"},
        {&StyleChangeHandlers::_on_mark_bg_alpha_changed, "mark_bg_alpha", "refresh_calendar"},
        {&StyleChangeHandlers::_on_mark_size_changed, "mark_size", "refresh_calendar"},
        {&StyleChangeHandlers::_on_mark_radius_changed, "mark_border_radius", "refresh_calendar"},
    };
    for (const auto& [handler, key, refresh] : cases) {
        SCOPED_TRACE(key);
        calls_.clear();
        QLabel label;
        (h.*handler)(17, &label);
        EXPECT_EQ(label.text(), QStringLiteral("17"));
        EXPECT_EQ(stored()[key], Json(17));
        EXPECT_EQ(calls_, QStringList{refresh});
    }
    QSpinBox spin;
    spin.setValue(0);
    calls_.clear();
    h._on_grid_width_changed(&spin);
    EXPECT_EQ(stored()["grid_width"], Json(0));
    EXPECT_EQ(calls_, (QStringList{"apply_styles", "refresh_calendar"}));
}

TEST_F(SkinStyleTest, TextHandlersCoalesceTheirRestyleUnderOneKey)
{
    std::map<QString, std::function<void()>> queue;
    AppearanceHooks deferring = hooks_;
    deferring.defer = [&](double ms, std::function<void()> fn, const QString& key) {
        EXPECT_EQ(ms, 0);
        queue[key] = std::move(fn);
    };
    StyleChangeHandlers h(config_, deferring);
    h._on_size_changed(QStringLiteral("week"), 11);
    h._on_size_changed(QStringLiteral("week"), 12);
    h._on_weight_changed(QStringLiteral("popup"), QStringLiteral("bold"));
    h._on_text_alpha_change(QStringLiteral("popup"), 200);
    EXPECT_EQ(calls_, QStringList{"refresh_calendar"}); // only the alpha redraws at once
    ASSERT_EQ(queue.size(), 1u);
    queue.begin()->second();
    EXPECT_EQ(queue.begin()->first, QStringLiteral("apply_styles"));
    EXPECT_EQ(calls_, (QStringList{"refresh_calendar", "apply_styles"}));
    const Json file = stored();
    EXPECT_EQ(file["week_font_size"], Json(12));
    EXPECT_EQ(file["popup_font_weight"], Json("bold"));
    EXPECT_EQ(file["popup_alpha"], Json(200));

    StyleChangeHandlers direct(config_, hooks_); // no deferral queue: at once
    calls_.clear();
    direct._on_size_changed(QStringLiteral("title"), 9);
    EXPECT_EQ(calls_, QStringList{"apply_styles"});
}

TEST_F(SkinStyleTest, AreaColourSetsSwatchAndCancelChangesNothing)
{
    StyleChangeHandlers h(config_, hooks_);
    QPushButton swatch;
    QWidget style_dialog;
    const Json before = config_.get("title_bg_color");
    {
        DialogScript script({[](QDialog& d) { d.reject(); }});
        h._on_title_bg_changed(&swatch, &style_dialog);
    }
    EXPECT_EQ(config_.get("title_bg_color"), before);
    EXPECT_TRUE(swatch.styleSheet().isEmpty());
    EXPECT_TRUE(calls_.isEmpty());

    QWidget* parent_seen = nullptr;
    QColor initial_seen;
    {
        DialogScript script({[&](QDialog& d) {
            parent_seen = d.parentWidget();
            initial_seen = static_cast<QColorDialog&>(d).currentColor();
            pick_colour(QColor(0x12, 0xab, 0xef))(d);
        }});
        h._on_title_bg_changed(&swatch, &style_dialog);
    }
    EXPECT_EQ(parent_seen, &style_dialog);
    EXPECT_EQ(initial_seen, QColor(QString::fromStdString(before.get<std::string>())));
    EXPECT_EQ(stored()["title_bg_color"], Json("#12abef"));
    EXPECT_EQ(swatch.styleSheet(), _tooltip_safe_sheet("background-color: #12abef; color: #000000;"));
    EXPECT_EQ(calls_, QStringList{"apply_styles"});

    calls_.clear();
    {
        DialogScript script({pick_colour(Qt::red)});
        h._on_today_bg_changed(&swatch, &style_dialog);
    }
    EXPECT_EQ(calls_, QStringList{"refresh_calendar"});
}

TEST_F(SkinStyleTest, MarkColourStartsOnWhiteWithoutParent)
{
    config_.set("mark_holiday_bg_color", "#ff0000");
    StyleChangeHandlers h(config_, hooks_);
    QWidget* parent_seen = reinterpret_cast<QWidget*>(1);
    QColor initial_seen;
    DialogScript script({[&](QDialog& d) {
                             parent_seen = d.parentWidget();
                             initial_seen = static_cast<QColorDialog&>(d).currentColor();
                             pick_colour(QColor("#00ff00"))(d);
                         },
                         [](QDialog& d) { d.reject(); }});
    h._on_mark_holiday_bg_changed();
    EXPECT_EQ(parent_seen, nullptr);
    EXPECT_EQ(initial_seen, QColor(Qt::white));
    EXPECT_EQ(stored()["mark_holiday_bg_color"], Json("#00ff00"));
    h._on_mark_workday_bg_changed(); // cancelled
    EXPECT_EQ(calls_, QStringList{"refresh_calendar"});
}

TEST_F(SkinStyleTest, PopupSlotsStoreTheirSettings)
{
    StyleChangeHandlers h(config_, hooks_);
    QLabel label;
    h._on_popup_bg_alpha_changed(128, &label);
    EXPECT_EQ(label.text(), QStringLiteral("128"));
    h._on_popup_size_changed(20);
    h._on_popup_weight_changed(QStringLiteral("bold"));
    h._on_popup_alpha_changed(99);
    QPushButton swatch;
    {
        DialogScript script({pick_colour(QColor("#010203"))});
        h._on_popup_bg_changed(&swatch, nullptr);
    }
    const Json file = stored();
    EXPECT_EQ(file["popup_bg_alpha"], Json(128));
    EXPECT_EQ(file["popup_font_size"], Json(20));
    EXPECT_EQ(file["popup_font_weight"], Json("bold"));
    EXPECT_EQ(file["popup_alpha"], Json(99));
    EXPECT_EQ(file["popup_bg_color"], Json("#010203"));
    EXPECT_EQ(swatch.styleSheet(), _tooltip_safe_sheet("background-color: #010203; color: #ffffff;"));
    EXPECT_TRUE(calls_.isEmpty()); // the next pop-up reads them afresh
}

} // namespace
