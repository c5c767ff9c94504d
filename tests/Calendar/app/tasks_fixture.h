#pragma once
// The task and reminder windows over a stand-in main window: a private data
// folder, the real managers, a deferral queue on a hand-driven clock, a view
// host that records what it was asked to refresh, and scripted answers for
// every dialog (looked up by window title; message boxes are logged and get
// the next scripted answer, No when none is left).
#include "Calendar/app/data_set_sync.h"
#include "Calendar/app/defer_queue.h"
#include "Calendar/app/tasks_view_host.h"
#include "Calendar/core/config.h"
#include "Calendar/core/widgets/dialog_exec.h"
#include "Calendar/core/json_io.h"
#include "Calendar/core/reminder_manager.h"
#include "Calendar/core/task_manager.h"
#include "support/temp_data_dir.h"

#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeWidget>
#include <QWidget>
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>

namespace brindle::test {

class RecordingHost : public TasksViewHost {
public:
    QStringList calls_;
    QString status_;
    std::function<void()> on_panel_refresh_;

    void refresh_tasks_and_reminders() override
    {
        calls_ << QStringLiteral("panel");
        if (on_panel_refresh_)
            on_panel_refresh_();
    }
    void refresh_calendar() override { calls_ << QStringLiteral("calendar"); }
    void show_status_text(const QString& text) override
    {
        calls_ << QStringLiteral("status");
        status_ = text;
    }
};

struct ShownBox {
    QString title;
    QString text;
};

class TasksFixture : public ::testing::Test {
protected:
    TempDataDir data_;
    QWidget window_;
    bool closing_ = false;
    double clock_s_ = 100.0;
    DeferQueue queue_{&window_, [this] { return closing_; }, [this] { return clock_s_; }};
    RecordingHost host_;
    DataSetSync sync_{&window_};
    std::unique_ptr<Config> config_;
    std::unique_ptr<TaskManager> tasks_;
    std::unique_ptr<ReminderManager> reminders_;

    std::map<QString, std::function<void(QDialog&)>> scripts_; // by window title
    std::deque<QMessageBox::StandardButton> answers_;
    std::vector<ShownBox> boxes_;
    QStringList opened_; // titles of the non-box dialogs, in order

    void SetUp() override
    {
        config_ = std::make_unique<Config>();
        tasks_ = std::make_unique<TaskManager>([] { return QDateTime(QDate(2025, 3, 10), QTime(8, 5, 0)); });
        reminders_ = std::make_unique<ReminderManager>();
        set_dialog_answer_hook([this](QDialog& dialog) { answer(dialog); });
    }
    void TearDown() override { set_dialog_answer_hook({}); }

    void answer(QDialog& dialog)
    {
        if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
            boxes_.push_back({box->windowTitle(), box->text()});
            QMessageBox::StandardButton which = QMessageBox::Ok;
            if (box->button(QMessageBox::Yes)) {
                which = answers_.empty() ? QMessageBox::No : answers_.front();
                if (!answers_.empty())
                    answers_.pop_front();
            }
            box->button(which)->click();
            return;
        }
        opened_ << dialog.windowTitle();
        const auto it = scripts_.find(dialog.windowTitle());
        if (it != scripts_.end())
            it->second(dialog);
    }

    // Runs what the deferral queue holds, as its timer would.
    void run_deferred() { queue_.fire(); }

    static QPushButton* button(QDialog& dialog, const QString& text)
    {
        for (QPushButton* b : dialog.findChildren<QPushButton*>()) {
            if (b->text() == text)
                return b;
        }
        ADD_FAILURE() << "no button " << text.toStdString();
        return nullptr;
    }
    static void click(QDialog& dialog, const QString& text)
    {
        if (QPushButton* b = button(dialog, text))
            b->click();
    }
    static QTreeWidget* tree_of(QDialog& dialog) { return dialog.findChild<QTreeWidget*>(); }
    static QStringList column(QTreeWidget* tree, int col)
    {
        QStringList texts;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            texts << tree->topLevelItem(i)->text(col);
        return texts;
    }
    static QStringList row(QTreeWidget* tree, int index)
    {
        QStringList texts;
        for (int c = 0; c < tree->columnCount(); ++c)
            texts << tree->topLevelItem(index)->text(c);
        return texts;
    }
    // Selects exactly the rows whose column-1 (or `col`) text is listed.
    static void select_rows(QTreeWidget* tree, const QStringList& texts, int col)
    {
        tree->clearSelection();
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = tree->topLevelItem(i);
            item->setSelected(texts.contains(item->text(col)));
        }
    }

    Json disk(const QString& name) const { return load_json(data_.file(name)); }
    // The names (or titles) of the records on disk, in file order.
    QStringList disk_names(const QString& file, const char* key) const
    {
        QStringList names;
        for (const Json& r : disk(file))
            names << QString::fromStdString(r.at(key).get<std::string>());
        return names;
    }
    void write_records(const QString& file, const Json& records)
    {
        write_bytes(data_.file(file), QByteArray::fromStdString(records.dump(2)));
        tasks_->reload();
        reminders_->reload();
    }
};

} // namespace brindle::test
