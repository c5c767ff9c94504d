#pragma once
// The today panel on the right: today's tasks and all timed reminders, and
// the panel's look from the right-panel settings. Each row carries the id of
// its record (Qt::UserRole of column 0), and every row action looks the
// record up by that id, so a list that changed since the last refresh (a new
// day, an edit elsewhere) never makes an action hit another record.
#include "Calendar/core/json_io.h"

#include <QColor>
#include <QFont>
#include <QString>

#include <optional>

class QTableWidget;
class QTableWidgetItem;
class QWidget;

namespace brindle {

class Config;
class ReminderManager;
class TaskManager;

struct TodayPanelWidgets {
    QWidget* right_widget = nullptr;
    QTableWidget* task_list = nullptr;
    QWidget* reminder_container = nullptr;
    QTableWidget* reminder_table = nullptr;
};

class TodayPanel {
public:
    TodayPanel(TodayPanelWidgets widgets, TaskManager& tasks, ReminderManager& reminders, const Config& config);

    // Refills both tables and restyles the panel; `today` is "yyyy-MM-dd".
    void refresh(const QString& today);

    // The record id a row shows, nullopt for a row without one.
    static std::optional<long long> row_id(const QTableWidget* table, int row);
    // The stored record behind a row of the task list (archived or not).
    std::optional<Json> task_at_row(int row) const;
    std::optional<Json> reminder_at_row(int row) const;

    // Row texts.
    static QString task_row_text(const Json& task);
    static QString reminder_time_text(const Json& reminder);
    static QString reminder_dates_text(const Json& reminder);

    // The panel's font from the right-panel settings.
    static QFont panel_font(const Config& config);

    // Derived sizes of the panel font size: header height, vertical button
    // padding and button corner radius.
    static int header_height(int font_size) { return font_size + 15; }
    static int padding_vertical(int font_size) { return int(font_size * 0.4); }
    static int button_radius(int font_size) { return std::max(5, font_size / 3); }

    // The object names the panel's sheet selects its tables by.
    static constexpr const char* kTaskListName = "TodayTaskList";
    static constexpr const char* kReminderTableName = "ReminderTable";
    static constexpr const char* kReminderHeaderName = "ReminderHeader";
    static constexpr const char* kButtonName = "RightButton";
    static constexpr const char* kTitleName = "TodayPanelTitle";

    // The right panel's sheet: its ground colour, and the rules of both
    // tables, of the reminder table's header, of the panel's buttons and of
    // its two titles, selected by object name. The window sets it on the
    // still empty panel, so everything in it is styled as it is made: a
    // sheet set on a finished table restyles every part of it again, and
    // one sheet is read once instead of once per button.
    static void set_panel_sheet(QWidget* right_widget, const Config& config);

private:
    // The right panel's ground colour with its alpha.
    static QColor panel_background(const Config& config);

    TodayPanelWidgets w_;
    TaskManager& tasks_;
    ReminderManager& reminders_;
    const Config& config_;
};

} // namespace brindle
