#include "brindle_cloud/run_async.h"
#include "brindle_cloud/ui/cloud_dialog_helpers.h"

#include "Calendar/core/widgets/dialog_exec.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QLineEdit>
#include <QPalette>
#include <QPointer>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>

using namespace brindle;
using namespace brindle::cloud;

namespace {

TEST(CloudDialogHelpers, SpxRoundsHalvesToEven)
{
    EXPECT_EQ(_spx_at(11, 1.5), 16);
    EXPECT_EQ(_spx_at(13, 1.5), 20);
    EXPECT_EQ(_spx_at(7, 1.0), 7);
    EXPECT_EQ(_spx(10), _spx_at(10, _dpi_scale()));
    EXPECT_GT(_dpi_scale(), 0.0);
}

TEST(CloudDialogHelpers, DarkSchemeFromPaletteLightness)
{
    const QPalette saved = QApplication::palette();
    QPalette palette = saved;
    palette.setColor(QPalette::Window, QColor::fromHsl(0, 0, 127));
    QApplication::setPalette(palette);
    EXPECT_TRUE(_sc_dark());
    palette.setColor(QPalette::Window, QColor::fromHsl(0, 0, 128));
    QApplication::setPalette(palette);
    EXPECT_FALSE(_sc_dark());
    QApplication::setPalette(saved);
}

TEST(CloudDialogHelpers, PasswordFieldIsMasked)
{
    std::unique_ptr<QLineEdit> edit(_pwd_edit(QStringLiteral("请输入密码")));
    EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
    EXPECT_EQ(edit->placeholderText(), QStringLiteral("请输入密码"));
    EXPECT_TRUE(edit->text().isEmpty());
    EXPECT_TRUE(edit->isClearButtonEnabled());
}

TEST(CloudDialogHelpers, ShowModalListsTheDialogAndStopsItsWorkersWithoutWaiting)
{
    std::atomic<bool> release{false};
    std::atomic<bool> worker_done{false};
    bool listed_while_running = false;
    QPointer<CloudWorker> worker;
    set_dialog_answer_hook([&](QDialog& dialog) {
        listed_while_running = _open_dialogs().contains(QPointer<QDialog>(&dialog));
        worker = run_async(
            &dialog,
            [&] {
                while (!release)
                    QThread::msleep(1);
                worker_done = true;
                return QVariant();
            },
            nullptr);
        dialog.done(3);
    });
    QPointer<QDialog> dialog = new QDialog;
    EXPECT_EQ(_show_modal(dialog), 3);
    set_dialog_answer_hook(nullptr);
    EXPECT_TRUE(listed_while_running);
    EXPECT_FALSE(worker_done.load()) << "closing does not wait for the dialog's running worker";
    ASSERT_TRUE(worker);
    EXPECT_TRUE(worker->cancel_requested());
    EXPECT_TRUE(_open_dialogs().isEmpty());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialog.isNull()) << "released after the modal run";
    release = true;
    ASSERT_TRUE(worker->wait(QDeadlineTimer(QDeadlineTimer::Forever)));
    EXPECT_TRUE(worker_done.load());
    for (QDeadlineTimer bound(20000); worker && !bound.hasExpired();) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::msleep(1);
    }
    EXPECT_TRUE(worker.isNull()) << "the worker left the released dialog and went with its thread";
}

} // namespace
