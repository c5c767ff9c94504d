// Filling the settings table: whole rebuilds, one line, the music and track
// combos, and playback's progress write-back.
#include "schedule_mode/ui/schedule_settings_dialog.h"

#include "Calendar/core/json_values.h"
#include "schedule_mode/course_duration_cache.h"
#include "schedule_mode/course_files.h"
#include "schedule_mode/playback_group.h"
#include "schedule_mode/progress_texts.h"
#include "schedule_mode/row_label.h"
#include "schedule_mode/schedule_constants.h"
#include "schedule_mode/settings_table_layout.h"
#include "schedule_mode/time_slots.h"
#include "schedule_mode/ui/center_combo.h"
#include "schedule_mode/ui/name_mark_elide.h"

#include <QDir>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QTableWidget>

namespace brindle::schedule_mode {

namespace settings_table_detail {

QString row_text(const Json& row, const char* key)
{
    return row.is_object() ? json_member_text(row, key).value_or(QString()) : QString();
}

long long row_count_value(const Json& row, const char* key)
{
    if (!row.is_object())
        return 0;
    const auto it = row.find(key);
    if (it == row.end() || it->is_boolean())
        return 0;
    return std::max(0LL, json_whole_number(*it).value_or(0));
}

QTableWidgetItem* read_only_item(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

// The path the engine plays for `rel` of `course_dir`, in the form compared.
QString course_file_path(const QString& course_dir, const QString& rel)
{
    if (course_dir.isEmpty())
        return QDir::cleanPath(rel);
    return QDir::cleanPath(course_dir + QLatin1Char('/') + rel);
}

const QString& out_of_range_tip()
{
    static const QString tip = QStringLiteral("非今天课程播放范围，点击可将其设为新的起始文件");
    return tip;
}

} // namespace settings_table_detail

void ScheduleSettingsDialog::_clear_table_cells()
{
    for (int r = 0; r < table_->rowCount(); ++r) {
        for (int c = 0; c < table_->columnCount(); ++c) {
            delete table_->takeItem(r, c);
            // The view deletes a removed widget only when control is back in
            // the event loop, which a box opened next holds off: hidden now,
            // it is not painted meanwhile.
            if (QWidget* w = table_->cellWidget(r, c))
                w->hide();
            table_->removeCellWidget(r, c);
        }
    }
    table_->setRowCount(0);
}

void ScheduleSettingsDialog::_rebuild_table()
{
    // Restored on every exit, so a failed fill cannot leave the handlers dead.
    QScopedValueRollback<bool> guard(building_, true);
    _clear_table_cells();
    const Json rows = _rows();
    table_->setRowCount(int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r)
        _fill_row(r, rows[r]);
    _fit_column_widths();
    _fit_row_heights();
}

void ScheduleSettingsDialog::_fill_row(int r, const ScheduleRow& row)
{
    using namespace settings_table_detail;
    table_->setItem(r, COL_NAME, _center(new QTableWidgetItem(row_text(row, "name"))));
    for (int d = 0; d < 7; ++d) {
        const Json& day = row_day_slots(row, d);
        table_->setItem(r, COL_FIRST_DAY + d, _center(read_only_item(day.is_array() ? slots_text(day) : QString())));
    }
    table_->setCellWidget(r, COL_START_REMINDER, _music_combo(row_text(row, "start_reminder")));
    table_->setCellWidget(r, COL_END_REMINDER, _music_combo(row_text(row, "end_reminder")));
    const QString course_dir = row_text(row, "course_dir");
    auto* dir_item = _center(read_only_item(course_dir));
    dir_item->setToolTip(course_dir);
    table_->setItem(r, COL_COURSE_DIR, dir_item);
    table_->setCellWidget(r, COL_TRACK, _make_track_combo(r, course_dir, row_text(row, "start_file")));
    const Json progress = row.is_object() ? row.value("progress", Json::object()) : Json::object();
    table_->setItem(r, COL_PROGRESS, _center(read_only_item(_progress_text(progress))));
    _set_progress_tip(r, _progress_tip(progress));

    QString mode = row_text(row, "play_mode");
    if (!play_modes().contains(mode))
        mode = play_modes().front();
    auto* mode_combo = (new CenterCombo)->setup_center();
    mode_combo->addItems(play_modes());
    mode_combo->setCurrentIndex(int(play_modes().indexOf(mode)));
    mode_combo->setProperty("sched_row", r);
    connect(mode_combo, &QComboBox::currentTextChanged, this, &ScheduleSettingsDialog::_on_mode_combo_changed);
    _pin_combo_popup(mode_combo);
    table_->setCellWidget(r, COL_PLAY_MODE, mode_combo);

    table_->setItem(r, COL_LOOP_DAYS,
                    _center(new QTableWidgetItem(QString::number(row_count_value(row, "loop_days")))));
    table_->setItem(r, COL_LOOP_COUNT,
                    _center(new QTableWidgetItem(QString::number(row_count_value(row, "loop_count")))));
    _apply_mode_flags(r, mode);
}

void ScheduleSettingsDialog::_fill_music_items(QComboBox* combo, const QString& current)
{
    const QSignalBlocker blocker(combo);
    combo->clear();
    combo->addItem(QStringLiteral("（无）"), QString());
    for (const QString& name : list_music_files())
        combo->addItem(name, name);
    if (current.isEmpty()) {
        combo->setCurrentIndex(0);
        return;
    }
    int found = combo->findData(current, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive);
    // A stored sound the folder does not hold (renamed, moved, not yet
    // copied) is listed and kept: only the user's own pick replaces it.
    if (found < 0) {
        const QString mark = QStringLiteral("（文件缺失）");
        combo->addItem(current + mark, current);
        found = combo->count() - 1;
        combo->setItemData(found, mark, NAME_MARK_ROLE);
        combo->setItemData(found, QStringLiteral("音乐文件夹中没有此文件，保存时仍保留此设置"), Qt::ToolTipRole);
    }
    combo->setCurrentIndex(found);
}

CenterCombo* ScheduleSettingsDialog::_music_combo(const QString& current) const
{
    auto* combo = (new CenterCombo)->setup_center();
    _fill_music_items(combo, current);
    _pin_combo_popup(combo);
    return combo;
}

CenterCombo* ScheduleSettingsDialog::_make_ring_combo(const QString& current) const
{
    CenterCombo* combo = _music_combo(current);
    _pin_combo_popup(combo);
    return combo;
}

CenterCombo* ScheduleSettingsDialog::_make_track_combo(int r, const QString& course_dir, const QString& current)
{
    auto* combo = (new CenterCombo)->setup_center();
    _fill_track_model(combo, r, course_dir, current, current);
    combo->setProperty("sched_row", r);
    connect(combo, &QComboBox::currentIndexChanged, this, &ScheduleSettingsDialog::_on_track_combo_changed);
    _pin_combo_popup(combo);
    return combo;
}

int ScheduleSettingsDialog::_fill_track_model(QComboBox* fc, int r, const QString& course_dir, const QString& current,
                                              const std::optional<QString>& start_file) const
{
    using settings_table_detail::out_of_range_tip;
    auto* model = qobject_cast<QStandardItemModel*>(fc->model());
    if (!model) {
        model = new QStandardItemModel(fc);
        fc->setModel(model);
    }
    model->clear();
    QString start;
    if (start_file)
        start = *start_file;
    else if (const QVariant stored = fc->property("track_start_file"); stored.isValid())
        start = stored.toString();
    else
        start = current;
    fc->setProperty("track_start_file", start);

    auto* head = new QStandardItem(QStringLiteral("（从头开始）"));
    head->setData(QString(), Qt::UserRole);
    head->setData(false, TRACK_OUT_OF_RANGE_ROLE);
    model->appendRow(head);

    const QStringList files = scan_course_files(course_dir);
    const Json& rows = cfg_.is_object() && cfg_.contains("rows") ? cfg_["rows"] : Json();
    Json temp_row = rows.is_array() && r >= 0 && r < int(rows.size()) && rows[r].is_object() ? rows[r] : Json::object();
    temp_row["start_file"] = start.toStdString();
    const PlaybackGroup group = compute_group_range(files, course_dir, temp_row, durations_->open(course_dir));
    durations_->stamp(course_dir);
    const QBrush grey(QColor(128, 128, 128));
    for (int i = 0; i < files.size(); ++i) {
        auto* item = new QStandardItem(files[i]);
        item->setData(files[i], Qt::UserRole);
        const bool outside = !(group.start <= i && i < group.end);
        item->setData(outside, TRACK_OUT_OF_RANGE_ROLE);
        if (outside) {
            item->setForeground(grey);
            item->setToolTip(out_of_range_tip());
        }
        model->appendRow(item);
    }
    const int found = fc->findData(current, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive);
    const int index = found < 0 ? 0 : found;
    fc->setCurrentIndex(index);
    _mark_unplayable(fc, course_dir);
    return index;
}

void ScheduleSettingsDialog::_mark_unplayable(QComboBox* combo, const QString& course_dir) const
{
    using settings_table_detail::course_file_path;
    auto* model = qobject_cast<QStandardItemModel*>(combo->model());
    if (!model)
        return;
    for (int i = 1; i < model->rowCount(); ++i) {
        QStandardItem* item = model->item(i);
        const QString rel = item->data(Qt::UserRole).toString();
        const auto it = unplayable_.constFind(course_file_path(course_dir, rel));
        if (it != unplayable_.cend()) {
            const QString why = QStringLiteral("无法播放：%1").arg(it.value());
            const QString mark = QStringLiteral("（%1）").arg(why);
            item->setText(rel + mark);
            item->setData(mark, NAME_MARK_ROLE);
            item->setForeground(QBrush(QColor(200, 30, 30)));
            item->setToolTip(why);
        } else if (item->text() != rel) {
            // Started again since: back to its plain entry.
            const bool outside = item->data(TRACK_OUT_OF_RANGE_ROLE).toBool();
            item->setText(rel);
            item->setData(QVariant(), NAME_MARK_ROLE);
            item->setData(outside ? QVariant(QBrush(QColor(128, 128, 128))) : QVariant(), Qt::ForegroundRole);
            item->setToolTip(outside ? settings_table_detail::out_of_range_tip() : QString());
        }
    }
}

void ScheduleSettingsDialog::_set_progress_tip(int r, const QString& base)
{
    QTableWidgetItem* cell = table_->item(r, COL_PROGRESS);
    if (!cell)
        return;
    cell->setData(PROGRESS_BASE_TIP_ROLE, base);
    const QTableWidgetItem* dir_item = table_->item(r, COL_COURSE_DIR);
    const QString dir = dir_item ? dir_item->text() : QString();
    const QString prefix = settings_table_detail::course_file_path(dir, QString()) + QLatin1Char('/');
    QStringList lines;
    if (!base.isEmpty())
        lines << base;
    for (auto it = unplayable_.cbegin(); !dir.isEmpty() && it != unplayable_.cend(); ++it) {
        if (it.key().startsWith(prefix))
            lines << QStringLiteral("%1（无法播放：%2）").arg(it.key().mid(prefix.size()), it.value());
    }
    cell->setToolTip(lines.join(QLatin1Char('\n')));
}

void ScheduleSettingsDialog::set_unplayable_files(const QHash<QString, QString>& files)
{
    unplayable_.clear();
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        unplayable_.insert(QDir::cleanPath(it.key()), it.value());
    const Json& rows = _rows();
    const int n = std::min(table_->rowCount(), int(rows.size()));
    for (int r = 0; r < n; ++r) {
        if (auto* combo = qobject_cast<QComboBox*>(table_->cellWidget(r, COL_TRACK)))
            _mark_unplayable(combo, settings_table_detail::row_text(rows[r], "course_dir"));
        if (const QTableWidgetItem* cell = table_->item(r, COL_PROGRESS))
            _set_progress_tip(r, cell->data(PROGRESS_BASE_TIP_ROLE).toString());
    }
}

void ScheduleSettingsDialog::_rebuild_track_combo_range(int r)
{
    auto* combo = qobject_cast<QComboBox*>(table_->cellWidget(r, COL_TRACK));
    if (!combo)
        return;
    const Json& rows = _rows();
    const Json row = r >= 0 && r < int(rows.size()) ? rows[r] : Json::object();
    const QString dir = settings_table_detail::row_text(row, "course_dir");
    const QString start = settings_table_detail::row_text(row, "start_file");
    const QSignalBlocker blocker(combo);
    _fill_track_model(combo, r, dir, start, start);
}

void ScheduleSettingsDialog::_refresh_track_lists()
{
    QScopedValueRollback<bool> guard(building_, true);
    const Json rows = _rows();
    const int n = std::min(table_->rowCount(), int(rows.size()));
    for (int r = 0; r < n; ++r) {
        auto* combo = qobject_cast<QComboBox*>(table_->cellWidget(r, COL_TRACK));
        if (!combo)
            continue;
        const QString cur = combo->currentData(Qt::UserRole).toString();
        const QVariant stored = combo->property("track_start_file");
        const QString real_start =
            stored.isValid() ? stored.toString() : settings_table_detail::row_text(rows[r], "start_file");
        const QSignalBlocker blocker(combo);
        _fill_track_model(combo, r, settings_table_detail::row_text(rows[r], "course_dir"), cur, real_start);
    }
}

void ScheduleSettingsDialog::_apply_mode_flags(int r, const QString& mode)
{
    const ModeConstraints rule = mode_constraints(mode);
    const std::pair<int, bool> cells[] = {{COL_LOOP_DAYS, rule.days_ok}, {COL_LOOP_COUNT, rule.count_ok}};
    for (const auto& [col, editable] : cells) {
        QTableWidgetItem* item = table_->item(r, col);
        if (!item)
            continue;
        item->setFlags(editable ? item->flags() | Qt::ItemIsEditable : item->flags() & ~Qt::ItemIsEditable);
    }
}

void ScheduleSettingsDialog::_set_row_indexes(int first)
{
    for (int r = first; r < table_->rowCount(); ++r) {
        for (int col : DIALOG_COL_SET) {
            if (QWidget* w = table_->cellWidget(r, col))
                w->setProperty("sched_row", r);
        }
    }
}

void ScheduleSettingsDialog::_set_progress_cell(int r, const Json& progress)
{
    QTableWidgetItem* item = table_->item(r, COL_PROGRESS);
    if (!item)
        return;
    item->setText(_progress_text(progress));
    _set_progress_tip(r, _progress_tip(progress));
}

void ScheduleSettingsDialog::show_stored_progress(int row)
{
    const Json& rows = _rows();
    if (row < 0 || row >= int(rows.size()) || row >= table_->rowCount() || !rows[row].is_object())
        return;
    // Already in schedule.json: shown, not saved again.
    QScopedValueRollback<bool> quiet(writing_progress_, true);
    _set_progress_cell(row, rows[row].value("progress", Json::object()));
}

void ScheduleSettingsDialog::show_progress(int row, const QString& file_rel, int pos, int duration)
{
    if (row < 0 || row >= table_->rowCount())
        return;
    // Playback writes here every second; saving each write would rewrite
    // schedule.json and reload the engine once a second.
    QScopedValueRollback<bool> quiet(writing_progress_, true);
    if (QTableWidgetItem* item = table_->item(row, COL_PROGRESS))
        item->setText(progress_text(file_rel, Json(pos), Json(duration)));
    if (file_rel.isEmpty())
        return;
    auto* combo = qobject_cast<QComboBox*>(table_->cellWidget(row, COL_TRACK));
    if (!combo)
        return;
    const int i = combo->findData(file_rel, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (i >= 0 && i != combo->currentIndex()) {
        QScopedValueRollback<bool> syncing(syncing_track_, true);
        combo->setCurrentIndex(i);
    }
}

void ScheduleSettingsDialog::show_unplayable(int row, const QString& reason)
{
    if (row < 0 || row >= table_->rowCount())
        return;
    QScopedValueRollback<bool> quiet(writing_progress_, true);
    if (QTableWidgetItem* item = table_->item(row, COL_PROGRESS))
        item->setText(QStringLiteral("无法播放：") + reason);
}

} // namespace brindle::schedule_mode
