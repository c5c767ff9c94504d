#pragma once
// A file-search page over a real index of a generated tree in a temporary
// data folder, with a deferral of its own: every deferred call is recorded
// with its delay and key, and runs from the event loop unless the test
// holds the queue to step it by hand.
#include "Calendar/core/data_paths.h"
#include "Calendar/core/widgets/dialog_exec.h"
#include "Calendar/filesearch/change_reports.h"
#include "Calendar/filesearch/file_search_feature.h"
#include "Calendar/filesearch/result_actions.h"
#include "Calendar/filesearch/result_table.h"
#include "Calendar/filesearch/search_settings.h"
#include "search/file_filter_query.h"
#include "search/file_index_store.h"

#include <QAbstractButton>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cerrno>
#include <gtest/gtest.h>

#include "Calendar/filesearch/qstring_print.h"

namespace brindle {

class LivePage : public ::testing::Test {
protected:
    struct Deferred {
        double ms;
        QString key;
        std::function<void()> fn;
    };

    void SetUp() override
    {
        ASSERT_TRUE(data_.isValid() && tree_.isValid());
        set_data_dir_override(data_.path());
        root_ = QDir(tree_.path()).absolutePath();
        for (int d = 0; d < 5; ++d)
            for (int f = 0; f < 20; ++f)
                touch(QStringLiteral("dir%1/file_%2.txt").arg(d).arg(d * 100 + f));
        QDir().mkpath(root_ + "/a/b/c/d");
        SearchSettings s;
        s.root_dirs = {root_};
        _save_search_settings(data_.path() + "/file_search_settings.json", s);
    }
    void TearDown() override
    {
        feature_.reset();
        page_.reset();
        set_data_dir_override(QString());
    }

    void touch(const QString& rel, const QByteArray& body = "x")
    {
        const QString full = root_ + "/" + rel;
        QDir().mkpath(QFileInfo(full).path());
        QFile f(full);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(body);
    }

    void make_page(bool inotify = true)
    {
        FileSearchHost host;
        host.defer = [this](double ms, std::function<void()> fn, const QString& key) {
            calls_.append({ms, key, nullptr});
            if (hold_) {
                for (Deferred& d : held_)
                    if (d.key == key) {
                        d = {ms, key, std::move(fn)};
                        return;
                    }
                held_.append({ms, key, std::move(fn)});
                return;
            }
            live_[key] = std::move(fn);
            QTimer::singleShot(int(ms), &ctx_, [this, key] {
                if (auto fn = live_.take(key))
                    fn();
            });
        };
        host.page_shown = [this] { return page_shown_; };
        host.window_shown = [this] { return window_shown_; };
        host.mem_release_self = [this] { ++trims_; };
        host.search_initialized = [this] { return initialized_; };
        host.settings_file = data_.path() + "/file_search_settings.json";
        feature_ = std::make_unique<FileSearchFeature>(std::move(host));
        page_.reset(feature_->_create_file_search_page());
        feature_->set_inotify_allowed(inotify);
    }

    void search_now(const QString& text)
    {
        feature_->widgets().search_edit->setText(text);
        feature_->widgets().search_timer->stop();
        feature_->start_file_search();
    }
    QString status() const { return feature_->widgets().search_status_label->text(); }
    bool wait_for(const std::function<bool()>& done, int ms = 20000) { return QTest::qWaitFor(done, ms); }
    bool settled() const { return test::page_settled(*feature_); }
    QStringList names() const
    {
        QStringList out;
        const ResultTable* table = feature_->widgets().file_result_table;
        for (int r = 0; r < table->rowCount(); ++r)
            if (QTableWidgetItem* it = table->item(r, 0))
                out.append(it->text());
        return out;
    }
    // What `find` lists under the tree whose names hold `keyword`, sorted.
    QStringList names_on_disk(const QString& keyword) const
    {
        QStringList out;
        QDirIterator it(root_, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            if (it.fileName().contains(keyword, Qt::CaseInsensitive))
                out.append(it.fileName());
        }
        out.sort();
        return out;
    }
    // The index's entries whose names hold `keyword`, sorted.
    QStringList indexed_names(const QString& keyword) const
    {
        QStringList out;
        FileFilterQuery q = feature_->file_index()->iter_filter(root_, {keyword});
        while (std::optional<FileResultRow> row = q.next())
            out.append(row->name);
        out.sort();
        return out;
    }
    // Waits until the change monitor follows the tree (a probe file that no
    // test searches for reaches the index): changes made before it set up
    // its watches would never be seen. The page hears of the probe here,
    // not in the test's next step.
    bool monitor_follows()
    {
        test::ChangeReports reports(*feature_);
        touch(QStringLiteral("monitor_probe.dat"));
        return wait_for([&] { return !indexed_names(QStringLiteral("monitor_probe")).isEmpty(); })
            && reports.await({root_ + "/monitor_probe.dat"});
    }
    // The N of "共 N 条结果" in the status, or -1.
    int status_total() const
    {
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("共 (\\d+) 条结果")).match(status());
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    }
    // The page's trash removes what it takes, and every box is answered Yes
    // (or OK) until the test puts the hook back.
    void trash_by_removal_and_agree()
    {
        ResultActions& actions = *feature_->widgets().result_actions;
        actions.set_prepare_trash([] { return QString(); });
        actions.set_trash_one([](const QString& path) { return QFile::remove(path) ? 0 : EACCES; });
        set_dialog_answer_hook([](QDialog& dialog) {
            auto& box = static_cast<QMessageBox&>(dialog);
            box.button(box.button(QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok)->click();
        });
    }
    // Searches `text` over the tree and waits for the index and the rows.
    void search_settled(const QString& text)
    {
        search_now(text);
        ASSERT_TRUE(wait_for([&] { return settled(); })) << status().toStdString();
    }

    QTemporaryDir data_;
    QTemporaryDir tree_;
    QString root_;
    QObject ctx_;
    bool hold_ = false;
    QList<Deferred> held_;
    QList<Deferred> calls_;
    QHash<QString, std::function<void()>> live_;
    bool page_shown_ = true;
    bool window_shown_ = true;
    bool initialized_ = true;
    int trims_ = 0;
    std::unique_ptr<QWidget> page_;
    std::unique_ptr<FileSearchFeature> feature_;
};

} // namespace brindle
