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
    QStringList calls;
    QString status;
    std::function<void()> on_panel_refresh;

    void refresh_tasks_and_reminders() override
    {
        calls << QStringLiteral("panel");
        if (on_panel_refresh)
            on_panel_refresh();
    }
    void refresh_calendar() override { calls << QStringLiteral("calendar"); }
    void show_status_text(const QString& text) override
    {
        calls << QStringLiteral("status");
        status = text;
    }
};

struct ShownBox {
    QString title;
    QString text;
};

class TasksFixture : public ::testing::Test {
protected:
    TempDataDir data;
    QWidget window;
    bool closing = false;
    double clock_s = 100.0;
    DeferQueue queue{&window, [this] { return closing; }, [this] { return clock_s; }};
    RecordingHost host;
    DataSetSync sync{&window};
    std::unique_ptr<Config> config;
    std::unique_ptr<TaskManager> tasks;
    std::unique_ptr<ReminderManager> reminders;

    std::map<QString, std::function<void(QDialog&)>> scripts;  // by window title
    std::deque<QMessageBox::StandardButton> answers;
    std::vector<ShownBox> boxes;
    QStringList opened;  // titles of the non-box dialogs, in order

    void SetUp() override
    {
        config = std::make_unique<Config>();
        tasks = std::make_unique<TaskManager>([] { return QDateTime(QDate(2025, 3, 10), QTime(8, 5, 0)); });
        reminders = std::make_unique<ReminderManager>();
        set_dialog_answer_hook([this](QDialog& dialog) { answer(dialog); });
    }
    void TearDown() override { set_dialog_answer_hook({}); }

    void answer(QDialog& dialog)
    {
        if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
            boxes.push_back({box->windowTitle(), box->text()});
            QMessageBox::StandardButton which = QMessageBox::Ok;
            if (box->button(QMessageBox::Yes)) {
                which = answers.empty() ? QMessageBox::No : answers.front();
                if (!answers.empty())
                    answers.pop_front();
            }
            box->button(which)->click();
            return;
        }
        opened << dialog.windowTitle();
        const auto it = scripts.find(dialog.windowTitle());
        if (it != scripts.end())
            it->second(dialog);
    }

    // Runs what the deferral queue holds, as its timer would.
    void run_deferred() { queue.fire(); }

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

    Json disk(const QString& name) const { return load_json(data.file(name)); }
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
        write_bytes(data.file(file), QByteArray::fromStdString(records.dump(2)));
        tasks->reload();
        reminders->reload();
    }
};

} // namespace brindle::test
