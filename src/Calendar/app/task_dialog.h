#pragma once
// The dialog in which a task is created or changed: a one-time task (date
// and reminder time) or a repeating one (every day, every week on a weekday,
// every month on a day, from a start date to an end date, with a time).
// Built fully in the constructor; the caller hands it the save to run at OK
// (a save that fails keeps the dialog open with its input).
#include "Calendar/core/json_io.h"
#include "Calendar/core/widgets/save_on_accept_dialog.h"

#include <QString>

#include <optional>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class QTimeEdit;
class QWidget;

namespace brindle {

class TaskManager;

class TaskDialog : public SaveOnAcceptDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TaskDialog)
public:
    // `task`: a record to edit (an empty object or null: a new task).
    // `default_date` ("yyyy-MM-dd") wins over the record's date.
    TaskDialog(QWidget* parent, const std::optional<QString>& default_date, const Json& task);

    bool edit_mode() const { return edit_mode_; }

    enum class SaveResult { Saved, EmptyName };
    // Writes the form through the task manager: update_task for the edited
    // record, add_task for a new one. An empty name writes nothing. Throws
    // what the task manager throws when the file cannot be written.
    SaveResult save(TaskManager& tasks) const;

    // The form's widgets, for the caller's checks; the pointers stay the dialog's.
    struct Widgets {
        QLineEdit* name_edit = nullptr;
        QRadioButton* once_radio = nullptr;
        QRadioButton* repeat_radio = nullptr;
        QWidget* once_widget = nullptr;
        QDateEdit* once_date = nullptr;
        QTimeEdit* once_time = nullptr;
        QWidget* repeat_widget = nullptr;
        QComboBox* repeat_type_combo = nullptr;
        QComboBox* weekly_combo = nullptr;
        QSpinBox* monthly_spin = nullptr;
        QDateEdit* start_date = nullptr;
        QDateEdit* end_date = nullptr;
        QTimeEdit* repeat_time = nullptr;
    };
    const Widgets& widgets() const { return ui_; }

private:
    void on_type_changed();
    void on_repeat_type_changed();
    void prefill(const Json& task);

    Widgets ui_;
    bool edit_mode_ = false;
    long long task_id_ = 0;
};

} // namespace brindle
