#include "Calendar/core/atomic_file.h"
#include "Calendar/core/config.h"
#include "Calendar/core/data_paths.h"
#include "Calendar/core/widgets/dialog_exec.h"
#include "Calendar/core/widgets/setting_save.h"
#include "support/settled_saves.h"
#include "support/temp_data_dir.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <optional>

using namespace brindle;

namespace {

// A changed setting is handed to the writing thread: the click's turn goes on
// while the disk takes its time, and the outcome (the box on a failure) comes
// after.
TEST(SettingSave, TheClickDoesNotWaitForTheDiskAndHearsTheOutcomeAfter)
{
    test::TempDataDir data;
    Config config;
    QStringList boxes;
    set_dialog_answer_hook([&](QDialog& d) {
        if (auto* box = qobject_cast<QMessageBox*>(&d))
            boxes << box->windowTitle() + QLatin1Char('|') + box->text();
        d.reject();
    });
    struct Case {
        const char* name;
        int fail_with;
        bool saved;
    };
    // The failure first: the success after it lets the setting be told again.
    for (const Case c : {Case{"disk full", ENOSPC, false}, Case{"written", 0, true}}) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        // The disk holds each write at its first step until let go, ten
        // seconds at most: a click that waited for it would take seconds.
        std::atomic<bool> held{true};
        _set_atomic_write_fault([&held, c](AtomicWriteStep step) {
            if (step == AtomicWriteStep::create) {
                QElapsedTimer waited;
                waited.start();
                while (held && waited.elapsed() < 10000)
                    QThread::msleep(1);
            }
            return step == AtomicWriteStep::rename ? c.fail_with : 0;
        });
        std::optional<bool> ended;
        QElapsedTimer turn;
        turn.start();
        EXPECT_TRUE(set_setting_or_tell(nullptr, config, "show_lunar", c.saved, QStringLiteral("农历显示"),
                                        [&](bool saved) { ended = saved; }));
        EXPECT_LT(turn.elapsed(), 5000);
        EXPECT_FALSE(ended.has_value());
        EXPECT_TRUE(boxes.isEmpty());
        held = false;
        test::settle_saves();
        _set_atomic_write_fault({});
        ASSERT_TRUE(ended.has_value());
        EXPECT_EQ(*ended, c.saved);
        if (c.saved) {
            EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
            EXPECT_EQ(load_json(config_file())["show_lunar"], true);
        } else {
            ASSERT_EQ(boxes.size(), 1);
            EXPECT_TRUE(boxes[0].startsWith(
                QStringLiteral("设置未保存|「农历显示」的更改未能保存到 config.json：磁盘空间不足")))
                << boxes[0].toStdString();
            EXPECT_FALSE(QFile::exists(config_file()));
        }
    }
    set_dialog_answer_hook({});
}

} // namespace
