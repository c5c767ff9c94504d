#pragma once
// The widgets of the main window's layout that the styling reaches; the
// window keeps its widgets in a record built on this one.
#include <QList>

class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QWidget;

namespace brindle {

// The widgets of the window layout that apply_styles styles. Required ones
// (a null ends the restyle at that step): title_label, year_combo,
// month_combo, the five navigation buttons, week_header_widget,
// status_label and both countdown combo boxes. The rest are styled when set.
struct MainWindowWidgets {
    QWidget* title_bar = nullptr;
    QLabel* title_label = nullptr;
    QPushButton* login_btn = nullptr;
    QPushButton* settings_btn = nullptr;
    QPushButton* lock_btn = nullptr;
    QPushButton* min_btn = nullptr;
    QPushButton* max_btn = nullptr;
    QPushButton* close_btn = nullptr;
    QComboBox* year_combo = nullptr;
    QComboBox* month_combo = nullptr;
    QPushButton* today_btn = nullptr;
    QPushButton* year_left_btn = nullptr;
    QPushButton* year_right_btn = nullptr;
    QPushButton* month_left_btn = nullptr;
    QPushButton* month_right_btn = nullptr;
    QWidget* week_header_widget = nullptr;
    QList<QLabel*> week_labels;
    QWidget* calendar_grid = nullptr;
    QLabel* status_label = nullptr;
    QPushButton* notepad_btn = nullptr;
    QPushButton* search_tool_btn = nullptr;
    QPushButton* tools_toggle_btn = nullptr;
    QPushButton* calc_open_btn = nullptr;
    QPushButton* countdown_start_btn = nullptr;
    QPushButton* schedule_mode_btn = nullptr;
    QPushButton* schedule_settings_btn = nullptr;
    QLabel* countdown_label = nullptr;
    QLabel* colon_label = nullptr;
    QLabel* countdown_remain_label = nullptr;
    QLabel* holiday_note_label = nullptr; // why the last holiday refresh reached no source
    // The countdown boxes draw their centred text in the colour held by the
    // dynamic property "_center_text_color" (a QColor), which apply_styles sets.
    QComboBox* countdown_hour_combo = nullptr;
    QComboBox* countdown_min_combo = nullptr;
    QMenu* settings_menu = nullptr;
};

} // namespace brindle
