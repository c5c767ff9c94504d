// Reactions to the user's edits in the settings window: track and mode
// picks, rings, the header toggle, weekday slots, the folder and player
// pickers, and which edits start the automatic save.
#include "schedule_mode/ui/schedule_settings_dialog.h"

#include "Calendar/core/crash_log.h"
#include "Calendar/core/json_values.h"
#include "Calendar/core/widgets/zh_dialogs.h"
#include "schedule_mode/ui/center_combo.h"
#include "schedule_mode/course_files.h"
#include "schedule_mode/progress_texts.h"
#include "schedule_mode/row_label.h"
#include "schedule_mode/schedule_constants.h"
#include "schedule_mode/schedule_settings_host.h"
#include "schedule_mode/settings_table_layout.h"
#include "schedule_mode/slot_overlaps.h"
#include "schedule_mode/time_slots.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QTimer>

namespace brindle::schedule_mode {

namespace settings_edits_detail {

constexpr int kOverlapLinesAfterEdit = 10;

std::optional<int> sched_row_of(QObject* sender)
{
    if (!sender)
        return std::nullopt;
    bool ok = false;
    const int r = sender->property("sched_row").toInt(&ok);
    return ok ? std::optional<int>(r) : std::nullopt;
}

QString text_of(const Json& row, const char* key)
{
    return row.is_object() ? json_member_text(row, key).value_or(QString()) : QString();
}

} // namespace settings_edits_detail

void ScheduleSettingsDialog::_on_track_combo_changed()
{
    using namespace settings_edits_detail;
    if (building_ || syncing_track_)
        return;
    auto* combo = qobject_cast<QComboBox*>(sender());
    const std::optional<int> r = sched_row_of(combo);
    if (!combo || !r)
        return;
    const QString rel = combo->currentData(Qt::UserRole).toString();
    if (rel.isEmpty())
        return;
    Json& rows = _rows();
    if (*r < 0 || *r >= int(rows.size()))
        return;
    const bool out_of_range = combo->currentData(TRACK_OUT_OF_RANGE_ROLE).toBool();
    Json& row = rows[*r];
    if (out_of_range) {
        const QString base = rel.section(QLatin1Char('/'), -1);
        const int answer = ZhMessageBox::question(
            this, QStringLiteral("非今天课程播放范围"),
            QStringLiteral("当前文件「%1」并非今天课程的播放范围。\n\n"
                           "确定播放将把该文件设为起始文件，并按课程第一节时长自动重新计算播放范围（末尾文件）。")
                .arg(base),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        if (answer != QMessageBox::Yes) {
            const int prev =
                combo->findData(text_of(row, "start_file"), Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive);
            QScopedValueRollback<bool> syncing(syncing_track_, true);
            combo->setCurrentIndex(prev < 0 ? 0 : prev);
            return;
        }
        row["start_file"] = rel.toStdString();
    }
    row["progress"] = Json{{"file", rel.toStdString()}, {"pos", "00:00"}};
    if (out_of_range) {
        try {
            _rebuild_track_combo_range(*r);
        } catch (const std::exception&) {
            _log_exc(QStringLiteral("ScheduleSettingsDialog._on_track_combo_changed._rebuild_track_combo_range"));
        }
    }
    try {
        _set_progress_cell(*r, row["progress"]);
    } catch (const std::exception&) {
        _log_exc(QStringLiteral("ScheduleSettingsDialog._on_track_combo_changed._set_progress_cell"));
    }
    host_._schedule_switch_track(*r, rel, out_of_range);
}

void ScheduleSettingsDialog::_on_mode_combo_changed()
{
    if (building_)
        return;
    auto* combo = qobject_cast<QComboBox*>(sender());
    const std::optional<int> r = settings_edits_detail::sched_row_of(combo);
    if (!combo || !r)
        return;
    if (auto* mode = qobject_cast<QComboBox*>(table_->cellWidget(*r, COL_PLAY_MODE)))
        _apply_mode_flags(*r, mode->currentText());
}

void ScheduleSettingsDialog::_on_pre_start_ring_changed()
{
    if (!ring_pre_start_)
        return;
    cfg_[PRE_START_RING_KEY] = _combo_data(ring_pre_start_).toStdString();
    _schedule_auto_save();
}

void ScheduleSettingsDialog::_on_pre_end_ring_changed()
{
    if (!ring_pre_end_)
        return;
    cfg_[PRE_END_RING_KEY] = _combo_data(ring_pre_end_).toStdString();
    _schedule_auto_save();
}

void ScheduleSettingsDialog::_on_table_item_changed()
{
    if (building_ || writing_progress_)
        return;
    _schedule_auto_save();
}

void ScheduleSettingsDialog::_on_player_editing_finished()
{
    _schedule_auto_save();
}

void ScheduleSettingsDialog::_on_header_clicked(int idx)
{
    if (idx != 0)
        return;
    const QString cur = json_member_text(cfg_, "first_col").value_or(QStringLiteral("课程"));
    const QString next = cur == QStringLiteral("课程") ? QStringLiteral("事项") : QStringLiteral("课程");
    cfg_["first_col"] = next.toStdString();
    table_->setHorizontalHeaderLabels(column_titles(next));
    _fit_column_widths();
}

void ScheduleSettingsDialog::_on_cell_clicked(int r, int c)
{
    if (building_ || r >= int(_rows().size()))
        return;
    if (is_weekday_column(c))
        _edit_slots(r, c - COL_FIRST_DAY);
    else if (c == COL_COURSE_DIR)
        _pick_course_dir(r);
}

void ScheduleSettingsDialog::_edit_slots(int r, int day)
{
    Json& rows = _rows();
    if (r < 0 || r >= int(rows.size()) || day < 0 || day > 6)
        return;
    const Json& current = row_day_slots(rows[r], day);
    QString name = trimmed_row_name(rows[r]);
    if (name.isEmpty())
        name = QStringLiteral("第%1行").arg(r + 1);
    bool ok = false;
    const QString text =
        zh_get_multi_line_text(this, QStringLiteral("%1 · %2 时段").arg(name, weekdays()[day]),
                               QStringLiteral("每行一条起止时间，例如 08:00-08:45；可写多行表示多个时段："),
                               current.is_array() ? slots_text(current) : QString(), &ok);
    if (!ok)
        return;
    const ParsedSlots parsed = parse_slots(text);
    if (!parsed.errors.isEmpty()) {
        ZhMessageBox::warning(this, QStringLiteral("时间格式有误"), parsed.errors.join(QLatin1Char('\n')));
        return;
    }
    Json& row = _rows()[r];
    if (!row["weekdays"].is_object())
        row["weekdays"] = Json::object();
    row["weekdays"][std::to_string(day)] = parsed.slot_list;
    if (QTableWidgetItem* item = table_->item(r, COL_FIRST_DAY + day))
        item->setText(slots_text(parsed.slot_list));
    _fit_column_widths();
    _fit_row_heights();
    const QStringList overlaps = find_overlaps(_collect());
    if (!overlaps.isEmpty())
        ZhMessageBox::warning(this, QStringLiteral("课程时间重叠"),
                              overlaps.mid(0, settings_edits_detail::kOverlapLinesAfterEdit).join(QLatin1Char('\n')));
}

void ScheduleSettingsDialog::_pick_course_dir(int r)
{
    Json& rows = _rows();
    if (r < 0 || r >= int(rows.size()))
        return;
    const QString start_dir = settings_edits_detail::text_of(rows[r], "course_dir");
    const QString folder = zh_get_existing_directory(this, QStringLiteral("选择课程文件目录"), start_dir);
    if (folder.isEmpty())
        return;
    Json& row = _rows()[r];
    row["course_dir"] = folder.toStdString();
    if (QTableWidgetItem* item = table_->item(r, COL_COURSE_DIR)) {
        item->setText(folder);
        item->setToolTip(folder);
    }
    const QStringList files = scan_course_files(folder);
    if (auto* combo = qobject_cast<QComboBox*>(table_->cellWidget(r, COL_TRACK))) {
        const QString start = settings_edits_detail::text_of(row, "start_file");
        {
            const QSignalBlocker blocker(combo);
            _fill_track_model(combo, r, folder, start, start);
        }
        _pin_combo_popup(combo);
    }
    _fit_column_widths();
    _fit_row_heights();
    if (files.isEmpty())
        ZhMessageBox::information(this, QStringLiteral("课程目录"),
                                  QStringLiteral("该目录（含子目录）里没有音视频课程文件。"));
}

void ScheduleSettingsDialog::_on_pick_video()
{
    // Linux programs carry no extension, so the chooser lists every file.
    const QString path =
        zh_get_open_file_name(this, QStringLiteral("选择播放器"), QString(), QStringLiteral("所有文件 (*)"));
    if (!path.isEmpty())
        video_edit_->setText(path);
}

} // namespace brindle::schedule_mode
