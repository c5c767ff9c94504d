#pragma once
// The timetable settings window "课表设置": one table line per course row of
// a ScheduleConfig, the two pre-reminder rings, the shared player field, and
// buttons to add and delete lines, start and stop playback, import, export
// and close. Edits write into the window's own configuration at once and
// reach schedule.json through one save 500 ms after the last of a series;
// 确定, 启动/停止 and an import save at once. Opening the window writes nothing.
//
// The window talks to playback only through its ScheduleSettingsHost, which
// copies every configuration it is handed. The progress the host writes back
// while a course plays (show_progress) never starts a save. A failed save of
// 确定, 启动/停止 or an import says "保存失败：…" and changes nothing else.
// GUI thread only.
#include "schedule_mode/schedule_file.h"

#include <QDialog>
#include <QHash>
#include <memory>
#include <optional>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;
class QTimer;

namespace brindle {
class PendingSetting;
}

namespace brindle::schedule_mode {

class CenterCombo;
class CourseDurationCache;
class ScheduleSettingsHost;

class ScheduleSettingsDialog : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ScheduleSettingsDialog)
public:
    // `host` must outlive the window.
    ScheduleSettingsDialog(ScheduleSettingsHost& host, ScheduleConfig cfg, QWidget* parent = nullptr);
    ~ScheduleSettingsDialog() override;

    const ScheduleConfig& cfg() const { return cfg_; }
    QTableWidget* table() const { return table_; }
    QComboBox* ring_pre_start_combo() const;
    QComboBox* ring_pre_end_combo() const;
    QLineEdit* video_edit() const { return video_edit_; }
    QPushButton* run_btn() const { return run_btn_; }
    QPushButton* add_btn() const { return add_btn_; }
    QPushButton* del_btn() const { return del_btn_; }
    QPushButton* import_btn() const { return import_btn_; }
    QPushButton* export_btn() const { return export_btn_; }
    QPushButton* close_btn() const { return close_btn_; }
    QTimer* auto_save_timer() const { return auto_save_timer_; }

    // Playback's write-back: the progress cell of `row` and the track list's
    // selection follow the playing file. Starts no save and no track switch.
    void show_progress(int row, const QString& file_rel, int pos, int duration);
    // The progress cell of `row` says its file cannot be played, and why.
    void show_unplayable(int row, const QString& reason);
    // The course files found unplayable in this run (full path → why): each
    // is marked in its row's track list and named in the progress cell's
    // tooltip, so it stays findable after playback has moved on.
    void set_unplayable_files(const QHash<QString, QString>& files);
    // The engine saved a resume point of a row: take it into the window's
    // configuration (the table is not rebuilt).
    ScheduleConfig& config_for_merge() { return cfg_; }
    // The progress cell of `row` from the configuration's stored progress,
    // after the engine saved a resume point into it.
    void show_stored_progress(int row);

    // Writes the table into the configuration and returns it.
    ScheduleConfig& _collect();
    // False when schedule.json could not be written ("保存失败：…" shown).
    bool _save();
    void _save_and_close();
    void _toggle_running();
    void _add_row();
    void _del_row();
    void _auto_save();
    void _schedule_auto_save();
    void _edit_slots(int r, int day);
    void _pick_course_dir(int r);
    void _on_export();
    void _on_import();
    void _on_header_clicked(int idx);
    void _on_cell_clicked(int r, int c);
    void _on_pick_video();
    void _refresh_track_lists();

    static QString _combo_data(QWidget* widget, const QString& fallback = QString());
    static long long _int_item(const QTableWidgetItem* item);
    // The least width of a column that must show two Chinese characters.
    int _two_hanzi_width() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void _build_layout();
    void _setup_table_columns();
    void _pin_combo_popup(QComboBox* combo) const;
    static QTableWidgetItem* _center(QTableWidgetItem* item);

    void _rebuild_table();
    void _clear_table_cells();
    void _fill_row(int r, const ScheduleRow& row);
    CenterCombo* _music_combo(const QString& current) const;
    CenterCombo* _make_ring_combo(const QString& current) const;
    // "（无）" and the music folder's files, read now, as a music combo's
    // items, with `current` selected (listed as missing when not there).
    static void _fill_music_items(QComboBox* combo, const QString& current);
    CenterCombo* _make_track_combo(int r, const QString& course_dir, const QString& current);
    int _fill_track_model(QComboBox* fc, int r, const QString& course_dir, const QString& current,
                          const std::optional<QString>& start_file = std::nullopt) const;
    void _rebuild_track_combo_range(int r);
    void _apply_mode_flags(int r, const QString& mode);
    void _set_row_indexes(int first);
    void _set_progress_cell(int r, const Json& progress);
    // Marks the entries of a track list that cannot be played.
    void _mark_unplayable(QComboBox* combo, const QString& course_dir) const;
    // The progress cell's tooltip: `base`, then the row's unplayable files.
    void _set_progress_tip(int r, const QString& base);

    void _fit_column_widths();
    int _budget_width() const;
    void _fit_row_heights();

    void _on_track_combo_changed();
    void _on_mode_combo_changed();
    void _on_pre_start_ring_changed();
    void _on_pre_end_ring_changed();
    void _on_table_item_changed();
    void _on_player_editing_finished();
    void _warn_loop_config(const ScheduleConfig& cfg);
    void _show_save_failure(const std::exception& e);
    Json& _rows();

    ScheduleSettingsHost& host_;
    ScheduleConfig cfg_;
    bool building_ = false;
    bool syncing_track_ = false;
    // Set while playback's progress is written into the table.
    bool writing_progress_ = false;
    bool colw_fitted_once_ = false;
    bool auto_save_failure_told_ = false;
    // Refills after a save measure only the files that changed.
    std::unique_ptr<CourseDurationCache> durations_;
    QHash<QString, QString> unplayable_;
    QTableWidget* table_ = nullptr;
    QTimer* auto_save_timer_ = nullptr;
    std::unique_ptr<PendingSetting> pending_auto_save_; // the auto-save the timer holds back
    QPushButton* add_btn_ = nullptr;
    QPushButton* del_btn_ = nullptr;
    CenterCombo* ring_pre_start_ = nullptr;
    CenterCombo* ring_pre_end_ = nullptr;
    QLineEdit* video_edit_ = nullptr;
    QPushButton* run_btn_ = nullptr;
    QPushButton* import_btn_ = nullptr;
    QPushButton* export_btn_ = nullptr;
    QPushButton* close_btn_ = nullptr;
};

} // namespace brindle::schedule_mode
