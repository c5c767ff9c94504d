// The user's own words (a task's name, a skin's name) are shown as typed in
// the reminder pop-up, the message boxes and the skin preview: a name that
// looks like markup keeps its brackets, its '&' and the line after it.
#include "Calendar/core/config.h"
#include "Calendar/core/skins.h"
#include "Calendar/core/widgets/dialog_exec.h"
#include "Calendar/core/widgets/zh_dialogs.h"
#include "Calendar/reminders/reminder_popup.h"
#include "Calendar/reminders/reminder_sound_player.h"
#include "Calendar/reminders/skin_manager_dialog.h"
#include "fake_media_port.h"
#include "support/shown_text.h"
#include "support/temp_data_dir.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <gtest/gtest.h>

#include <memory>

using namespace brindle;

namespace {

const QStringList kNames = {QStringLiteral("任务甲 & <A>"), QStringLiteral("<b>x</b>"), QStringLiteral("&lt;报告&gt;"),
                            QStringLiteral("<i>周会</i> <br>")};

// Every message box the step opens, as shown, each answered with its first
// button; a name dialog is given `typed` and its OK pressed.
QStringList boxes_shown(const std::function<void()>& step, const QString& typed = QString())
{
    QStringList shown;
    set_dialog_answer_hook([&](QDialog& d) {
        if (auto* box = qobject_cast<QMessageBox*>(&d)) {
            shown << test::shown_text(*box);
            box->buttons().first()->click();
        } else if (auto* edit = d.findChild<QLineEdit*>()) {
            edit->setText(typed);
            d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
            if (d.result() != QDialog::Accepted)
                d.reject();
        } else {
            d.reject();
        }
    });
    step();
    set_dialog_answer_hook({});
    return shown;
}

TEST(UserWordsShown, NamesReadAsTypedInThePopUpTheBoxesAndTheSkinPreview)
{
    test::TempDataDir data;
    Config config;
    test::FakeMediaPort media;
    ReminderSoundPlayer sound{config, media, [] { return true; }};
    ReminderPopup popup{config, sound, [] { return nullptr; }};
    skins() = builtin_skins();
    for (const QString& name : kNames) {
        SCOPED_TRACE(name.toStdString());
        const QString message = QStringLiteral("任务：%1\n时间：20:32:03").arg(name);
        const std::unique_ptr<QDialog> shown(popup.build_popup(message, false));
        EXPECT_EQ(test::shown_text(*shown->findChild<QLabel*>(QStringLiteral("msg_label"))), message);

        const QString text = QStringLiteral("无法删除「%1」：文件不存在").arg(name);
        EXPECT_EQ(boxes_shown([&] { ZhMessageBox::warning(nullptr, QStringLiteral("删除"), text); }),
                  QStringList{text});

        // A skin saved under that name: the box that confirms it and the
        // preview show the name as typed.
        SkinManagerDialog dialog(config, {[] {}, [] {}, [] {}, {}});
        EXPECT_EQ(boxes_shown([&] { dialog.save_current_as_skin(); }, name),
                  QStringList{QStringLiteral("皮肤 '%1' 已保存").arg(name)});
        const QList<QListWidgetItem*> rows = dialog.skin_list()->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(rows.size(), 1);
        dialog.on_skin_selected(rows.first());
        EXPECT_TRUE(test::shown_text(*dialog.preview()).startsWith(name + QLatin1Char('\n')))
            << test::shown_text(*dialog.preview()).toStdString();
    }
    skins() = builtin_skins();
}

} // namespace
