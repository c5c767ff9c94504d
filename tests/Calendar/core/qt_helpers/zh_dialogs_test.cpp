#include "Calendar/core/widgets/dialog_exec.h"
#include "Calendar/core/widgets/zh_dialogs.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QInputDialog>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace brindle;

namespace {

// Installs an answer hook for one test and removes it afterwards.
struct ScriptedAnswers {
    explicit ScriptedAnswers(DialogAnswerHook hook) { set_dialog_answer_hook(std::move(hook)); }
    ~ScriptedAnswers() { set_dialog_answer_hook({}); }
};

QStringList button_texts_in_creation_order(QWidget& dialog)
{
    QStringList texts;
    for (QAbstractButton* b : dialog.findChildren<QAbstractButton*>())
        texts << b->text();
    return texts;
}

QAbstractButton* button_with_text(QWidget& dialog, const QString& text)
{
    for (QAbstractButton* b : dialog.findChildren<QAbstractButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

void flush_deferred_deletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(ZhMessageBox, QuestionShowsChineseYesNoWithNoAsDefault)
{
    QString press = QStringLiteral("确定");
    QStringList seen;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString default_text, title, text;
    ScriptedAnswers answers([&](QDialog& d) {
        auto& box = dynamic_cast<QMessageBox&>(d);
        seen = button_texts_in_creation_order(box);
        icon = box.icon();
        title = box.windowTitle();
        text = box.text();
        default_text = box.defaultButton() ? box.defaultButton()->text() : QString();
        button_with_text(box, press)->click();
    });
    EXPECT_EQ(ZhMessageBox::question(nullptr, QStringLiteral("确认"), QStringLiteral("删除该任务？")),
              QMessageBox::Yes);
    EXPECT_EQ(seen, (QStringList{QStringLiteral("确定"), QStringLiteral("取消")}));
    EXPECT_EQ(icon, QMessageBox::Question);
    EXPECT_EQ(title, QStringLiteral("确认"));
    EXPECT_EQ(text, QStringLiteral("删除该任务？"));
    EXPECT_EQ(default_text, QStringLiteral("取消"));

    press = QStringLiteral("取消");
    EXPECT_EQ(ZhMessageBox::question(nullptr, QStringLiteral("确认"), QStringLiteral("删除该任务？")), QMessageBox::No);
}

TEST(ZhMessageBox, StaticBoxesUseTheirIconAndOneOkButton)
{
    struct Case {
        int (*box)(QWidget*, const QString&, const QString&, QMessageBox::StandardButtons, QMessageBox::StandardButton);
        QMessageBox::Icon icon;
    };
    const Case cases[] = {{&ZhMessageBox::information, QMessageBox::Information},
                          {&ZhMessageBox::warning, QMessageBox::Warning},
                          {&ZhMessageBox::critical, QMessageBox::Critical}};
    for (const Case& c : cases) {
        QStringList seen;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        ScriptedAnswers answers([&](QDialog& d) {
            auto& box = dynamic_cast<QMessageBox&>(d);
            seen = button_texts_in_creation_order(box);
            icon = box.icon();
            button_with_text(box, QStringLiteral("确定"))->click();
        });
        EXPECT_EQ(
            c.box(nullptr, QStringLiteral("提示"), QStringLiteral("已保存"), QMessageBox::Ok, QMessageBox::NoButton),
            QMessageBox::Ok);
        EXPECT_EQ(seen, QStringList{QStringLiteral("确定")});
        EXPECT_EQ(icon, c.icon);
    }
}

TEST(ZhMessageBox, ButtonsAreAddedInTableOrderAndUnknownOnesAreLeftOut)
{
    QStringList seen;
    ScriptedAnswers answers([&](QDialog& d) {
        seen = button_texts_in_creation_order(d);
        button_with_text(d, QStringLiteral("丢弃"))->click();
    });
    const int r = _zh_msgbox(QMessageBox::Warning, nullptr, QStringLiteral("未保存"), QStringLiteral("保存修改？"),
                             QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel | QMessageBox::YesToAll);
    EXPECT_EQ(r, QMessageBox::Discard);
    EXPECT_EQ(seen, (QStringList{QStringLiteral("取消"), QStringLiteral("保存"), QStringLiteral("丢弃")}));
}

TEST(DialogExec, DialogIsReleasedAfterItsRunEvenWhenTheRunFails)
{
    QPointer<QDialog> kept;
    ScriptedAnswers answers([&](QDialog& d) {
        kept = &d;
        d.accept();
    });
    EXPECT_EQ(exec_dialog(new QDialog), QDialog::Accepted);
    ASSERT_FALSE(kept.isNull()); // still usable until the event loop runs
    flush_deferred_deletes();
    EXPECT_TRUE(kept.isNull());

    set_dialog_answer_hook([&](QDialog& d) {
        kept = &d;
        throw std::runtime_error("dialog failed");
    });
    EXPECT_THROW(exec_dialog(new QDialog), std::runtime_error);
    flush_deferred_deletes();
    EXPECT_TRUE(kept.isNull());
}

TEST(ZhButtonBox, RelabelsItsTenKindsOnly)
{
    QDialogButtonBox bb(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Discard);
    const QString discard_before = bb.button(QDialogButtonBox::Discard)->text();
    EXPECT_EQ(_zh_buttonbox(&bb), &bb);
    EXPECT_EQ(bb.button(QDialogButtonBox::Ok)->text(), QStringLiteral("确定"));
    EXPECT_EQ(bb.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));
    EXPECT_EQ(bb.button(QDialogButtonBox::Discard)->text(), discard_before);
    EXPECT_EQ(_zh_buttonbox(nullptr), nullptr);
}

TEST(ZhGetColor, ChineseButtonsAndSelectedOrInvalidColour)
{
    QStringList seen;
    QString title;
    bool accept = true;
    ScriptedAnswers answers([&](QDialog& d) {
        auto& dialog = dynamic_cast<QColorDialog&>(d);
        seen.clear();
        for (QPushButton* b : dialog.findChildren<QPushButton*>())
            seen << b->text();
        title = dialog.windowTitle();
        dialog.setCurrentColor(QColor(0x12, 0x34, 0x56));
        accept ? dialog.accept() : dialog.reject();
    });
    EXPECT_EQ(_zh_get_color(Qt::white, nullptr, QStringLiteral("选择背景色")), QColor(0x12, 0x34, 0x56));
    EXPECT_EQ(title, QStringLiteral("选择背景色"));
    EXPECT_TRUE(seen.contains(QStringLiteral("确定")));
    EXPECT_TRUE(seen.contains(QStringLiteral("取消")));
    EXPECT_TRUE(seen.contains(QStringLiteral("拾取屏幕颜色")));
    EXPECT_FALSE(seen.contains(QStringLiteral("OK")));

    accept = false;
    EXPECT_FALSE(_zh_get_color(Qt::white).isValid());
    EXPECT_FALSE(title.isEmpty()); // Qt's own title when none is given
}

TEST(ZhFileDialogs, AnsweredByTheHookWithChineseButtons)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("导出.xlsx"));
    QString accept_label, reject_label;
    bool accept = true;
    ScriptedAnswers answers([&](QDialog& d) {
        auto& dialog = dynamic_cast<QFileDialog&>(d);
        accept_label = dialog.labelText(QFileDialog::Accept);
        reject_label = dialog.labelText(QFileDialog::Reject);
        dialog.selectFile(target);
        accept ? d.accept() : d.reject();
    });
    EXPECT_EQ(zh_get_save_file_name(nullptr, QStringLiteral("导出"), dir.path(), QStringLiteral("Excel (*.xlsx)")),
              target);
    EXPECT_EQ(accept_label, QStringLiteral("保存"));
    EXPECT_EQ(reject_label, QStringLiteral("取消"));
    accept = false;
    EXPECT_TRUE(zh_get_save_file_name(nullptr, QStringLiteral("导出"), dir.path()).isEmpty());
}

TEST(ZhInputDialogs, AnsweredByTheHook)
{
    bool accept = true;
    QString ok_text;
    ScriptedAnswers answers([&](QDialog& d) {
        auto& dialog = dynamic_cast<QInputDialog&>(d);
        ok_text = dialog.okButtonText();
        dialog.setTextValue(QStringLiteral("新皮肤"));
        accept ? dialog.accept() : dialog.reject();
    });
    bool ok = false;
    EXPECT_EQ(
        zh_get_text(nullptr, QStringLiteral("保存皮肤"), QStringLiteral("名称："), QLineEdit::Normal, QString(), &ok),
        QStringLiteral("新皮肤"));
    EXPECT_TRUE(ok);
    EXPECT_EQ(ok_text, QStringLiteral("确定"));

    accept = false;
    EXPECT_TRUE(zh_get_text(nullptr, QStringLiteral("保存皮肤"), QStringLiteral("名称："), QLineEdit::Normal,
                            QStringLiteral("旧"), &ok)
                    .isEmpty());
    EXPECT_FALSE(ok);
}

} // namespace
