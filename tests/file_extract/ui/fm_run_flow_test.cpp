// A run of the page's execute button end to end, offscreen: checks,
// progress, cancel, completion, failure, the chunked fill, the content
// column, the batch buttons, and a shutdown during a long copy.
#include "Calendar/core/widgets/dialog_exec.h"
#include "Calendar/core/live_threads.h"
#include "file_extract/fm_exec_worker.h"
#include "file_extract/fm_scan_db.h"
#include "file_extract/fm_table_model.h"
#include "file_extract/fm_tree.h"
#include "file_extract/ui/file_manage_page.h"
#include "file_extract/ui/fm_run_controller.h"
#include "file_extract/ui/fm_table_view.h"
#include "platform/disk_fault_seam.h"
#include "support/temp_data_dir.h"
#include "support/signal_counter.h"

#include <atomic>
#include <memory>

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace brindle {
namespace {

using test::file_bytes;
using test::make_file;
using test::names_in;

class FmRun : public ::testing::Test {
protected:
    test::TempDataDir data_;
    QTemporaryDir tmp_;
    std::unique_ptr<FileManagePage> page_;
    QStringList boxes_;
    QMessageBox::StandardButton answer_ = QMessageBox::Yes;

    void SetUp() override
    {
        FileManagePageHost host;
        host.settings_file = data_.file("file_manage_settings.json");
        page_ = std::make_unique<FileManagePage>(std::move(host));
        page_->resize(1000, 600);
        set_dialog_answer_hook([this](QDialog& dialog) {
            auto* box = qobject_cast<QMessageBox*>(&dialog);
            if (!box) {
                dialog.reject();
                return;
            }
            boxes_ << box->windowTitle() + u'|' + box->text();
            if (QAbstractButton* b = box->button(answer_))
                b->click();
            else
                box->done(QMessageBox::Ok);
        });
    }
    void TearDown() override
    {
        set_disk_fault_hook({});
        ctl().cancel_and_wait_worker(8000);
        set_dialog_answer_hook({});
    }
    FmRunController& ctl() { return static_cast<FmRunController&>(page_->run_actions()); }
    FMTableModel& m() { return *page_->widgets().fm_model; }
    QString d(const QString& rel) const { return tmp_.filePath(rel); }
    QString db() const { return data_.file("fm_scan.db"); }

    void options(const QString& src, int mode, bool copy = false, const QString& dst = QString(), bool read = false,
                 bool rename = false)
    {
        page_->widgets().fm_src_edit->setText(src);
        page_->widgets().fm_dst_edit->setText(dst);
        page_->widgets().fm_opt_mode->setCurrentIndex(mode);
        page_->widgets().fm_opt_copy->setCurrentIndex(copy ? 1 : 0);
        page_->widgets().fm_opt_read->setCurrentIndex(read ? 1 : 0);
        page_->widgets().fm_opt_rename->setCurrentIndex(rename ? 1 : 0);
    }
    bool wait_idle(int ms = 60000)
    {
        return QTest::qWaitFor([this] { return !ctl().busy(); }, ms);
    }
};

TEST_F(FmRun, AWholeRunFillsTheGridAndRestoresThePage)
{
    for (int i = 0; i < 30; ++i)
        make_file(d(QStringLiteral("src/s%1/f%2.txt").arg(i % 3).arg(i)));
    make_file(db(), "old run");
    options(d("src") + "//", 3, true, d("out"));
    page_->widgets().fm_exec_btn->click();
    EXPECT_TRUE(ctl().busy());
    EXPECT_FALSE(page_->widgets().fm_exec_btn->isEnabled());
    EXPECT_TRUE(page_->widgets().fm_cancel_btn->isEnabled());
    EXPECT_FALSE(page_->widgets().fm_opt_mode->isEnabled());
    ASSERT_TRUE(wait_idle());
    EXPECT_TRUE(boxes_.isEmpty()) << boxes_.join('\n').toStdString();
    EXPECT_EQ(page_->widgets().fm_status->text(), "完成：共 30 项（显示前 30 条）（已复制 30 个文件）");
    EXPECT_EQ(m().rowCount(), 30);
    // The folder found last is listed first.
    EXPECT_EQ(m().cell(0, 2).toStdString(), "s2");
    EXPECT_TRUE(m().cell(0, 0).startsWith(d("src/s2/")));
    EXPECT_EQ(names_in(d("out")).size(), 30);
    EXPECT_TRUE(page_->widgets().fm_exec_btn->isEnabled());
    EXPECT_FALSE(page_->widgets().fm_cancel_btn->isEnabled());
    EXPECT_TRUE(page_->widgets().fm_opt_mode->isEnabled());
    EXPECT_EQ(QFileInfo(db() + "-wal").size(), 0);
    EXPECT_TRUE(file_bytes(data_.file("file_manage_settings.json")).contains("各层级文件夹内文件"));
    // Copying with no target copies into the source itself, where every name is taken.
    options(d("src/s1"), 2, true);
    page_->widgets().fm_exec_btn->click();
    ASSERT_TRUE(wait_idle());
    EXPECT_EQ(page_->widgets().fm_status->text(), "完成：共 10 项（显示前 10 条）");
}

TEST_F(FmRun, ChecksBeforeAnythingStarts)
{
    make_file(db(), "old run");
    make_file(d("afile"));
    for (const QString& src : {QString(), d("afile"), d("missing")}) {
        boxes_.clear();
        options(src, 0);
        page_->widgets().fm_exec_btn->click();
        EXPECT_EQ(boxes_, QStringList({"提示|请先填写有效的原文件路径（文件夹）"}));
        EXPECT_FALSE(ctl().busy());
    }
    QDir().mkpath(d("src"));
    boxes_.clear();
    answer_ = QMessageBox::No;
    options(d("src"), 0, false, QString(), false, true);
    page_->widgets().fm_exec_btn->click();
    EXPECT_EQ(boxes_, QStringList({"确认|将按文件夹名重命名文件，此操作会修改磁盘上的文件名，确定继续？"}));
    EXPECT_FALSE(ctl().busy());
    EXPECT_EQ(file_bytes(db()), "old run");
    EXPECT_EQ(page_->widgets().fm_status->text(), "就绪");
    page_->widgets().fm_cancel_btn->setEnabled(true);
    page_->widgets().fm_cancel_btn->click();
    EXPECT_EQ(page_->widgets().fm_status->text(), "就绪");
}

TEST_F(FmRun, CancelDuringTheScanKeepsTheFirstBatch)
{
    for (int i = 0; i < 5000; ++i)
        make_file(d(QStringLiteral("src/f%1.txt").arg(i)));
    make_file(d("busy/x.txt"));
    // The scan waits at the source's listing until the cancel is in.
    QSemaphore entered;
    QSemaphore release;
    set_disk_fault_hook([&](DiskOp op, const QString& path) {
        if (op == DiskOp::List && path == d("src")) {
            entered.release();
            release.acquire();
        }
        return 0;
    });
    options(d("src"), 3, true, d("out"), false, true);
    page_->widgets().fm_exec_btn->click();
    ASSERT_TRUE(entered.tryAcquire(1, 20000));
    // A second run is refused while this one lasts, after its confirmation.
    boxes_.clear();
    page_->widgets().fm_exec_btn->setEnabled(true);
    page_->widgets().fm_exec_btn->click();
    EXPECT_EQ(boxes_,
              QStringList({"确认|将按文件夹名重命名文件，此操作会修改磁盘上的文件名，确定继续？",
                           "提示|文件处理正在进行中，请先等待完成或点「取消」停止。"}));
    // Clearing the list leaves the database being written alone.
    page_->_fm_clear_grid();
    page_->widgets().fm_cancel_btn->click();
    EXPECT_EQ(page_->widgets().fm_status->text(), "正在取消扫描…（处理完当前批次即停止）");
    release.release();
    ASSERT_TRUE(wait_idle());
    EXPECT_EQ(page_->widgets().fm_status->text(), "已取消：扫描到 2000 项（显示前 2000 条）");
    EXPECT_EQ(m().rowCount(), 2000);
    EXPECT_FALSE(QFileInfo::exists(d("out")));
    EXPECT_TRUE(QFileInfo::exists(d("src/f0.txt"))); // nothing renamed
}

TEST_F(FmRun, AFailedRunKeepsTheGridAndSaysWhy)
{
    QDir().mkpath(db()); // a folder where the database should be
    make_file(d("src/a.txt"));
    m().set_cell(0, 0, "kept");
    boxes_.clear();
    options(d("src"), 2);
    page_->widgets().fm_exec_btn->click();
    ASSERT_TRUE(wait_idle());
    ASSERT_EQ(boxes_.size(), 1);
    EXPECT_TRUE(boxes_[0].startsWith("执行失败|")) << boxes_[0].toStdString();
    EXPECT_TRUE(page_->widgets().fm_status->text().startsWith("执行失败："))
        << page_->widgets().fm_status->text().toStdString();
    EXPECT_EQ(m().cell(0, 0), "kept");
    EXPECT_TRUE(page_->widgets().fm_exec_btn->isEnabled());
}

TEST_F(FmRun, TheFillComesInChunksAndTheContentOfVisibleTextFiles)
{
    QTemporaryDir many;
    for (int i = 0; i < 20001; ++i)
        make_file(many.filePath(QStringLiteral("n%1.bin").arg(i, 5, 10, QLatin1Char('0'))));
    options(many.path(), 2);
    page_->widgets().fm_exec_btn->click();
    ASSERT_TRUE(wait_idle());
    EXPECT_EQ(m().rowCount(), 20000); // the first chunk at once
    EXPECT_TRUE(ctl().fill_pending());
    ASSERT_TRUE(QTest::qWaitFor([this] { return !ctl().fill_pending(); }, 10000));
    EXPECT_EQ(m().rowCount(), 20001); // the last chunk came on the timer
    EXPECT_FALSE(ctl().fill_pending());

    make_file(d("txt/a.txt"), QByteArray::fromHex("d6d0cec4")); // GBK
    make_file(d("txt/b.md"), "# md\r\n");
    make_file(d("txt/c.bin"), "binary");
    options(d("txt"), 2, false, QString(), true);
    page_->widgets().fm_exec_btn->click();
    ASSERT_TRUE(wait_idle());
    ASSERT_TRUE(QTest::qWaitFor([this] { return !m().cell(0, FMTableModel::CONTENT_COL).isEmpty(); }, 5000));
    EXPECT_EQ(m().cell(0, FMTableModel::CONTENT_COL), "中文");
    EXPECT_EQ(m().cell(1, FMTableModel::CONTENT_COL), "# md\n");
    EXPECT_EQ(m().cell(2, FMTableModel::CONTENT_COL), "");
    EXPECT_TRUE(ctl().content_loaded().contains(2));
}

// The older fill writes the whole list at once: every cell by itself, each
// one notified, the link drawn by the model, a missing content empty.
TEST_F(FmRun, TheOlderWholeListFillWritesEveryCellByItself)
{
    m().set_cell(30, 0, QStringLiteral("/old/row"));
    QSignalSpy writes(&m(), &QAbstractItemModel::dataChanged);
    ctl()._fm_populate({{d("x/a.txt"), QStringLiteral("a.txt"), QStringLiteral("x"), QStringLiteral("alpha")},
                        {d("x/b"), QStringLiteral("b"), QStringLiteral("x"), std::nullopt}});
    ASSERT_EQ(m().rowCount(), 2);
    const QStringList row0 = {d("x/a.txt"), "a.txt", "x", "查看", "alpha"};
    const QStringList row1 = {d("x/b"), "b", "x", "查看", ""};
    for (int c = 0; c < 5; ++c) {
        EXPECT_EQ(m().cell(0, c), row0[c]) << c;
        EXPECT_EQ(m().cell(1, c), row1[c]) << c;
    }
    EXPECT_EQ(writes.count(), 8); // four written cells a row; the link column takes no write
    EXPECT_FALSE(ctl().fill_pending());
}

TEST_F(FmRun, AShutdownDuringALongCopyEndsWithinTheWait)
{
    make_file(d("src/big.dat"), QByteArray(24 << 20, 'b'));
    auto copying = std::make_shared<std::atomic<bool>>(false);
    set_disk_fault_hook([copying](DiskOp op, const QString&) {
        if (op == DiskOp::CopyData) {
            copying->store(true);
            QThread::msleep(200); // a slow disk
        }
        return 0;
    });
    options(d("src"), 2, true, d("out"));
    page_->widgets().fm_exec_btn->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return copying->load(); }, 20000));
    QPointer<FmExecWorker> w = ctl().worker();
    ctl().cancel_and_wait_worker(8000);
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->isFinished());
    EXPECT_TRUE(names_in(d("out")).isEmpty()) << names_in(d("out")).join(',').toStdString();
    EXPECT_EQ(QFileInfo(d("src/big.dat")).size(), 24 << 20);
}

TEST_F(FmRun, TheBatchButtonsReportTheirCounts)
{
    auto click = [this](const char* text) {
        for (QPushButton* b : page_->findChildren<QPushButton*>())
            if (b->text() == QString::fromUtf8(text))
                b->click();
    };
    m().clear_all();
    m().setRowCount(3);
    boxes_.clear();
    click(" 重命名 ");
    click(" 文件上移 ");
    click(" 新建文件夹 ");
    click(" 复制文件 ");
    EXPECT_EQ(boxes_,
              QStringList({"提示|请在「路径/关键字」列填完整路径，「文件名/新文件名」列填新名称。",
                           "提示|请在列表第一列（路径/关键字）填入要处理的文件夹路径。",
                           "提示|请先填写有效的「原文件路径」（源文件夹）。",
                           "提示|请先填写有效的「原文件路径」（源文件夹）。"}));
    make_file(d("src/k1.txt"), "1");
    make_file(d("src/A/k2.txt"), "2");
    page_->widgets().fm_src_edit->setText(d("src"));
    boxes_.clear();
    click(" 复制文件 ");
    EXPECT_EQ(boxes_, QStringList({"提示|请先在「新文件路径」填写目标文件夹。"}));
    page_->widgets().fm_dst_edit->setText(d("dst"));
    boxes_.clear();
    click(" 新建文件夹 ");
    click(" 复制文件 ");
    EXPECT_EQ(boxes_,
              QStringList({"提示|请在列表第一列（路径/关键字）填入要新建的文件夹名。",
                           "提示|请在列表第一列（路径/关键字）填入至少一个关键字。"}));
    m().set_cell(0, 0, " k ");
    m().set_cell(1, 0, "k");
    m().set_cell(2, 0, "x?");
    click(" 复制文件 ");
    EXPECT_EQ(boxes_.last(), "提示|无法创建子文件夹「x?」：名称含非法字符");
    m().set_cell(2, 0, "new");
    click(" 复制文件 ");
    EXPECT_EQ(page_->widgets().fm_status->text(), "复制完成：匹配复制 2 个文件，失败 0 个，关键字 2 个。");
    click(" 新建文件夹 ");
    EXPECT_EQ(page_->widgets().fm_status->text(), "新建文件夹完成：成功 2 / 共 2 个。");
    m().set_cell(0, 0, d("src"));
    m().set_cell(1, 0, "");
    m().set_cell(2, 0, "");
    click(" 文件上移 ");
    // A emptied, and the two new folders k and new were empty.
    EXPECT_EQ(page_->widgets().fm_status->text().toStdString(), "文件上移完成：移动 1 个文件，删除空文件夹 3 个。");
    // Names first: an edited name beside a path renames at once by itself.
    m().clear_all();
    m().setRowCount(2);
    m().set_cell(0, 1, "k3.txt");
    m().set_cell(1, 1, "z.txt");
    m().set_cell(0, 0, d("src/k2.txt"));
    m().set_cell(1, 0, d("src/none.txt"));
    click(" 重命名 ");
    EXPECT_EQ(page_->widgets().fm_status->text().toStdString(),
              "重命名完成：成功 1 / 共 2 个。失败 1 个：none.txt → z.txt（原路径不存在）。");
    EXPECT_EQ(file_bytes(d("src/k3.txt")), "2");
    // The renamed row follows its file; the other is marked with the reason.
    EXPECT_EQ(m().cell(0, 0), d("src/k3.txt"));
    EXPECT_TRUE(m().row_mark(0).isEmpty());
    EXPECT_EQ(m().row_mark(1), "未重命名：none.txt → z.txt（原路径不存在）");
}

TEST(FmExecWorkerSignals, OrderAndExclusivity)
{
    QTemporaryDir tmp;
    test::make_file(tmp.filePath("src/d/a.txt"));
    auto* w = new FmExecWorker(tmp.filePath("fm_scan.db"), tmp.filePath("src"), fm_scan_modes()[3], true, true,
                               tmp.filePath("out"));
    QStringList events;
    QObject::connect(w, &FmExecWorker::progress, [&](qint64 n) { events << QStringLiteral("progress %1").arg(n); });
    QObject::connect(w, &FmExecWorker::stage, [&](const QString& s) { events << s; });
    QObject::connect(w, &FmExecWorker::done, [&](const FmExecResult& r) {
        events << QStringLiteral("done %1 %2 %3 %4").arg(r.total).arg(r.renamed).arg(r.copied).arg(r.cancelled);
    });
    QObject::connect(w, &FmExecWorker::failed, [&](const QString& m) { events << "failed " + m; });
    test::SignalCounter finished(w, &QThread::finished);
    start_thread(w);
    ASSERT_TRUE(finished.wait_for(1, 20000));
    w->cancel(); // outside the scan: no effect on what was reported
    EXPECT_EQ(events,
              QStringList({"progress 1", "正在按文件夹名重命名文件…", "正在复制全部文件到目标目录…", "done 1 1 1 0"}));
    delete w;
}

} // namespace
} // namespace brindle
