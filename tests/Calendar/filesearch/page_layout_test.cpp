// Side bar clamps of a restore, the settling loop after a window state
// change, the search box menu and the paste-or-clear button.
#include "Calendar/core/data_paths.h"
#include "Calendar/filesearch/file_search_feature.h"
#include "Calendar/filesearch/search_box_menu.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "Calendar/filesearch/qstring_print.h"

namespace brindle {
namespace {

TEST(PageLayout, RestoredSidebarAndListWidths)
{
    struct Case {
        int total, stored, left, right;
    } cases[] = {
        {1000, 260, 740, 260}, {700, 400, 320, 380}, {450, 300, 320, 200}, {1000, 150, 800, 200}, {300, 260, 320, 200},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileSearchFeature::_fs_sidebar_split(c.total, c.stored), std::make_pair(c.left, c.right))
            << c.total << " " << c.stored;
}

class SettleLoop : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(data_.isValid());
        set_data_dir_override(data_.path());
        FileSearchHost host;
        host.defer = [this](double ms, std::function<void()> fn, const QString& key) {
            keys_ << key;
            pending_[key] = {ms, std::move(fn)};
        };
        host.page_shown = [] { return true; };
        host.mem_release_self = [] {};
        host.search_initialized = [] { return true; };
        host.settings_file = data_.path() + "/file_search_settings.json";
        feature_ = std::make_unique<FileSearchFeature>(std::move(host));
        page_.reset(feature_->_create_file_search_page());
        feature_->set_monotonic_clock([this] { return now_; });
        page_->resize(1000, 600);
        page_->show();
        pending_.clear();
        keys_.clear();
    }
    void TearDown() override
    {
        feature_.reset();
        page_.reset();
        set_data_dir_override(QString());
    }
    // Runs the pending settle tick, the clock moved on by its delay.
    bool tick()
    {
        auto it = pending_.find(QStringLiteral("fs_layout_settle"));
        if (it == pending_.end())
            return false;
        const auto [ms, fn] = *it;
        pending_.erase(it);
        now_ += ms / 1000.0;
        fn();
        return true;
    }

    QTemporaryDir data_;
    std::unique_ptr<QWidget> page_;
    std::unique_ptr<FileSearchFeature> feature_;
    QMap<QString, std::pair<double, std::function<void()>>> pending_;
    QStringList keys_;
    double now_ = 100.0;
};

TEST_F(SettleLoop, AStateChangeSchedulesRestoresAndTicksUntilTwoAgree)
{
    feature_->_fs_window_state_changed();
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(keys_.contains(QStringLiteral("fs_restore_s%1").arg(i)));
    EXPECT_EQ(pending_.value(QStringLiteral("fs_layout_settle")).first, 150);
    int ticks = 0;
    while (tick())
        ++ticks;
    EXPECT_GE(ticks, 2); // the first tick has nothing to compare with
    EXPECT_LT(now_, 100.0 + 2.8);
    EXPECT_FALSE(feature_->snapshot().layout_settling);
}

TEST_F(SettleLoop, AGeometryThatNeverSettlesStopsAtTheDeadline)
{
    feature_->_fs_window_state_changed();
    int ticks = 0;
    int width = 900;
    while (ticks < 100) {
        page_->resize(width += 7, 600); // an animation that keeps moving
        if (!tick())
            break;
        ++ticks;
    }
    EXPECT_LT(ticks, 100);
    EXPECT_GE(now_, 100.0 + 2.8);
    EXPECT_LE(now_, 100.0 + 2.8 + 0.09 + 0.15);
}

TEST_F(SettleLoop, ThePasteButtonPastesTrimmedTextOrClearsByItsCaption)
{
    QPushButton* button = feature_->widgets().search_paste_btn;
    QLineEdit* edit = feature_->widgets().search_edit;
    QApplication::clipboard()->clear();
    button->click();
    EXPECT_TRUE(edit->text().isEmpty());
    EXPECT_EQ(button->text(), QStringLiteral(" 清空 "));
    button->click();
    EXPECT_EQ(button->text(), QStringLiteral(" 粘贴 "));
    QApplication::clipboard()->setText(QStringLiteral("  /srv/some path  "));
    button->click();
    EXPECT_EQ(edit->text(), QStringLiteral("/srv/some path"));
    EXPECT_EQ(button->text(), QStringLiteral(" 清空 "));
    button->click();
    EXPECT_TRUE(edit->text().isEmpty());
    EXPECT_EQ(button->text(), QStringLiteral(" 粘贴 "));
    edit->setText(QStringLiteral("  "));
    EXPECT_EQ(button->text(), QStringLiteral(" 清空 "));
}

TEST(SearchBox, MenuEntriesActOnTheBox)
{
    QLineEdit edit;
    edit.setText(QStringLiteral("abc def"));
    QStringList offered;
    QString pick;
    const MenuRunner run = [&](QMenu* menu, const QPoint&) -> QAction* {
        offered.clear();
        QAction* chosen = nullptr;
        for (QAction* a : menu->actions()) {
            offered << a->text();
            EXPECT_TRUE(a->isEnabled());
            if (a->text() == pick)
                chosen = a;
        }
        return chosen;
    };
    pick.clear();
    _search_edit_ctx_menu(&edit, QPoint(1, 1), run);
    EXPECT_EQ(
        offered,
        (QStringList{QStringLiteral("复制"), QStringLiteral("粘贴"), QStringLiteral("剪切"), QStringLiteral("清除")}));
    EXPECT_EQ(edit.text(), QStringLiteral("abc def"));
    edit.setSelection(0, 3);
    pick = QStringLiteral("剪切");
    _search_edit_ctx_menu(&edit, QPoint(1, 1), run);
    EXPECT_EQ(edit.text(), QStringLiteral(" def"));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("abc"));
    pick = QStringLiteral("清除");
    _search_edit_ctx_menu(&edit, QPoint(1, 1), run);
    EXPECT_TRUE(edit.text().isEmpty());
}

} // namespace
} // namespace brindle
