#pragma once
// The reminder manager window: every reminder in file order, with add, edit
// and delete, the switch for the today panel's reminders block, and the
// cloud backup of the reminders data set. A modal window of the main window,
// built anew at each opening on a later turn of the event loop.
#include "Calendar/core/json_io.h"

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QTreeWidget>

#include <optional>

class QCheckBox;
class QWidget;

namespace brindle {

class Config;
class DataSetSync;
class DeferQueue;
class ReminderDialog;
class ReminderManager;
class TasksViewHost;

class ReminderManagerWindow : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReminderManagerWindow)
public:
    ReminderManagerWindow(QWidget* window, DeferQueue* queue, ReminderManager& reminders, Config& config,
                          TasksViewHost& host, ReminderDialog& reminder_dialog, DataSetSync& sync);

    // Files the build under "rem_mgr"; a second request before it ran replaces the first.
    void open_reminder_manager();
    // Builds, fills and runs the window; returns after it has closed.
    void _open_reminder_manager_now();

    // The open window's actions.
    void refresh_tree();
    void add_reminder();
    void edit_reminder();
    void edit_reminder_by_item(QTreeWidgetItem* item);
    void del_reminder();
    void on_show_in_right_toggled(bool checked);
    void upload();
    void download();

    QDialog* dialog() const { return dialog_; }
    QTreeWidget* tree() const { return tree_; }

private:
    void edit_reminder_id(std::optional<long long> id);
    void after_dialog();

    QPointer<QWidget> window_;
    QPointer<DeferQueue> queue_;
    ReminderManager& reminders_;
    Config& config_;
    TasksViewHost& host_;
    ReminderDialog& reminder_dialog_;
    DataSetSync& sync_;
    QPointer<QDialog> dialog_;
    QPointer<QTreeWidget> tree_;
};

} // namespace brindle
