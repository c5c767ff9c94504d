#pragma once
// The history of archived tasks: listed oldest archive first, restored to
// ordinary tasks or deleted for good. A modal window of the main window,
// built anew at each opening on a later turn of the event loop.
#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QTreeWidget>

#include <functional>

class QWidget;

namespace brindle {

class DeferQueue;
class TaskManager;
class TasksViewHost;

class TaskHistoryWindow : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TaskHistoryWindow)
public:
    TaskHistoryWindow(QWidget* window, DeferQueue* queue, TaskManager& tasks, TasksViewHost& host);

    // The entry: one window at a time; `refresh_caller` runs after every restore.
    void _open_task_history_dialog(std::function<void()> refresh_caller = {});
    // The window is pending or open; another request is then ignored.
    bool window_open() const { return task_hist_open_; }
    QDialog* dialog() const { return dlg_; }
    QTreeWidget* tree() const { return tree_; }

private:
    void _open_task_history_now(const std::function<void()>& refresh_caller);
    // Builds, fills and runs the window; returns after it has closed.
    void _build_task_history_dialog(const std::function<void()>& refresh_caller);

    // The open window's actions.
    void reload();
    void do_restore();
    void do_delete();

    bool task_hist_open_ = false;

    QPointer<QWidget> window_;
    QPointer<DeferQueue> queue_;
    TaskManager& tasks_;
    TasksViewHost& host_;
    QPointer<QDialog> dlg_;
    QPointer<QTreeWidget> tree_;
    std::function<void()> refresh_caller_;
};

} // namespace brindle
