#pragma once
// The task manager window: every task outside the history, in date order,
// with add, edit, delete, move into the history, the history window and the
// cloud backup of the tasks data set. A modal window of the main window,
// built anew at each opening on a later turn of the event loop.
#include "Calendar/core/json_io.h"

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QTreeWidget>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace brindle {

class DataSetSync;
class DeferQueue;
class TaskHistoryWindow;
class TaskManager;
class TasksViewHost;

class TaskManagerWindow : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TaskManagerWindow)
public:
    // The main window's task dialog entry: a preset date or none, the task to
    // edit or none, and a callback run once after the dialog has closed.
    using TaskDialogEntry = std::function<void(const std::optional<QString>& default_date,
                                               const std::optional<Json>& task, std::function<void()> on_done)>;

    TaskManagerWindow(QWidget* window, DeferQueue* queue, TaskManager& tasks, TasksViewHost& host,
                      TaskDialogEntry add_task_dialog, TaskHistoryWindow& history, DataSetSync& sync);

    // Files the build under "task_mgr"; a second request before it ran replaces the first.
    void open_task_manager();
    // Builds, fills and runs the window; returns after it has closed.
    void _open_task_manager_now();

    // The open window's actions.
    void refresh_tree();
    void add_task();
    void edit_task();
    void edit_task_by_item(QTreeWidgetItem* item);
    void del_task();
    void archive_selected();
    void view_history();
    void upload();
    void download();

    QDialog* dialog() const { return dialog_; }
    QTreeWidget* tree() const { return tree_; }

private:
    void edit_task_id(std::optional<long long> id);
    void refresh_all();

    QPointer<QWidget> window_;
    QPointer<DeferQueue> queue_;
    TaskManager& tasks_;
    TasksViewHost& host_;
    TaskDialogEntry add_task_dialog_;
    TaskHistoryWindow& history_;
    DataSetSync& sync_;
    QPointer<QDialog> dialog_;
    QPointer<QTreeWidget> tree_;
};

} // namespace brindle
