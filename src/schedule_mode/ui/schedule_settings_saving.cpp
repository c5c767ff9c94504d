// The settings window's model side: reading the table back into the
// configuration, adding and deleting lines, and the three ways of saving.
#include "schedule_mode/ui/schedule_settings_dialog.h"

#include "Calendar/core/crash_log.h"
#include "Calendar/core/json_values.h"
#include "Calendar/core/save_failure_text.h"
#include "Calendar/core/widgets/zh_dialogs.h"
#include "schedule_mode/ui/center_combo.h"
#include "schedule_mode/decimal_text.h"
#include "schedule_mode/schedule_constants.h"
#include "schedule_mode/schedule_settings_host.h"
#include "schedule_mode/schedule_store.h"
#include "schedule_mode/settings_table_layout.h"
#include "schedule_mode/slot_overlaps.h"
#include "schedule_mode/ui/center_combo.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include <cstdio>

namespace brindle::schedule_mode {

namespace settings_saving_detail {

constexpr int kOverlapLinesOnSave = 15;
constexpr int kOverlapLinesOnStart = 10;
constexpr int kLoopLines = 10;

QString item_text(const QTableWidget* table, int r, int c)
{
    const QTableWidgetItem* item = table->item(r, c);
    return item ? item->text().trimmed() : QString();
}

void print_failure(const char* where, const QString& what, const char* detail)
{
    std::printf("[%s] %s: %s\n", where, what.toUtf8().constData(), detail);
    std::fflush(stdout);
}

} // namespace settings_saving_detail

QString ScheduleSettingsDialog::_combo_data(QWidget* widget, const QString& fallback)
{
    auto* combo = qobject_cast<QComboBox*>(widget);
    if (!combo || combo->currentIndex() < 0)
        return fallback;
    const QVariant data = combo->currentData(Qt::UserRole);
    return data.isValid() ? data.toString() : fallback;
}

long long ScheduleSettingsDialog::_int_item(const QTableWidgetItem* item)
{
    const QString text = item ? item->text().trimmed() : QStringLiteral("0");
    if (text.isEmpty())
        return 0;
    return std::max(0LL, read_decimal_integer(text).value_or(0));
}

ScheduleConfig& ScheduleSettingsDialog::_collect()
{
    using settings_saving_detail::item_text;
    const std::string player = video_edit_->text().trimmed().toStdString();
    cfg_["audio_player"] = player;
    cfg_["video_player"] = player;
    if (ring_pre_start_)
        cfg_[PRE_START_RING_KEY] = _combo_data(ring_pre_start_).toStdString();
    if (ring_pre_end_)
        cfg_[PRE_END_RING_KEY] = _combo_data(ring_pre_end_).toStdString();
    Json& rows = _rows();
    const int n = std::min(table_->rowCount(), int(rows.size()));
    for (int r = 0; r < n; ++r) {
        Json& row = rows[r];
        if (!row.is_object())
            row = Json::object();
        row["name"] = item_text(table_, r, COL_NAME).toStdString();
        row["start_reminder"] = _combo_data(table_->cellWidget(r, COL_START_REMINDER)).toStdString();
        row["end_reminder"] = _combo_data(table_->cellWidget(r, COL_END_REMINDER)).toStdString();
        row["course_dir"] = item_text(table_, r, COL_COURSE_DIR).toStdString();
        QString start_file;
        if (QWidget* track = table_->cellWidget(r, COL_TRACK)) {
            const QVariant stored = track->property("track_start_file");
            if (stored.isValid())
                start_file = stored.toString();
        }
        row["start_file"] = start_file.toStdString();
        auto* mode = qobject_cast<QComboBox*>(table_->cellWidget(r, COL_PLAY_MODE));
        row["play_mode"] = (mode ? mode->currentText() : play_modes().front()).toStdString();
        row["loop_days"] = _int_item(table_->item(r, COL_LOOP_DAYS));
        row["loop_count"] = _int_item(table_->item(r, COL_LOOP_COUNT));
    }
    return cfg_;
}

void ScheduleSettingsDialog::_schedule_auto_save()
{
    if (auto_save_timer_)
        auto_save_timer_->start();
}

void ScheduleSettingsDialog::_auto_save()
{
    if (building_)
        return;
    try {
        save_config(_collect());
    } catch (const std::exception& e) {
        settings_saving_detail::print_failure("_auto_save", QStringLiteral("自动保存失败"), e.what());
        _log_exc_once(QStringLiteral("ScheduleSettingsDialog._auto_save"));
        // Every edit retries: told once until a save works again.
        if (!auto_save_failure_told_) {
            auto_save_failure_told_ = true;
            _show_save_failure(e);
        }
        return;
    }
    auto_save_failure_told_ = false;
    host_._schedule_engine_reload(cfg_);
}

void ScheduleSettingsDialog::_add_row()
{
    _collect();
    _rows().push_back(new_row());
    const int r = int(_rows().size()) - 1;
    table_->setRowCount(r + 1);
    _fill_row(r, _rows()[r]);
    _fit_column_widths();
    _fit_row_heights();
    _schedule_auto_save();
}

void ScheduleSettingsDialog::_del_row()
{
    const int r = table_->currentRow();
    if (r < 0 || r >= int(_rows().size())) {
        ZhMessageBox::information(this, QStringLiteral("删除行"), QStringLiteral("请先选中要删除的行。"));
        return;
    }
    _collect();
    for (int c = 0; c < table_->columnCount(); ++c) {
        delete table_->takeItem(r, c);
        table_->removeCellWidget(r, c);
    }
    table_->removeRow(r);
    Json& rows = _rows();
    rows.erase(rows.begin() + r);
    _set_row_indexes(r);
    _fit_column_widths();
    _fit_row_heights();
    _schedule_auto_save();
}

void ScheduleSettingsDialog::_warn_loop_config(const ScheduleConfig& cfg)
{
    QStringList lines;
    const Json rows = cfg.value("rows", Json::array());
    for (int i = 0; i < int(rows.size()); ++i) {
        const Json& row = rows[i];
        if (!row.is_object() || row.value("play_mode", Json()) != Json(play_modes()[1].toStdString()))
            continue;
        const bool no_days = json_int_or(row.value("loop_days", Json()), 0) == 0;
        const bool no_count = json_int_or(row.value("loop_count", Json()), 0) == 0;
        if (no_days && no_count)
            lines << QStringLiteral("第 %1 行「单曲循环」需至少设置循环天数或循环次数之一。").arg(i + 1);
    }
    if (!lines.isEmpty())
        ZhMessageBox::warning(this, QStringLiteral("循环参数不完整"),
                              lines.mid(0, settings_saving_detail::kLoopLines).join(QLatin1Char('\n')));
}

void ScheduleSettingsDialog::_show_save_failure(const std::exception& e)
{
    ZhMessageBox::warning(this, QStringLiteral("保存失败"), save_failure_text(e));
}

bool ScheduleSettingsDialog::_save()
{
    const QStringList overlaps = find_overlaps(_collect());
    if (!overlaps.isEmpty()) {
        ZhMessageBox::warning(this, QStringLiteral("课程时间重叠（共 %1 处，已保存但请修正）").arg(overlaps.size()),
                              overlaps.mid(0, settings_saving_detail::kOverlapLinesOnSave).join(QLatin1Char('\n')));
    } else {
        _warn_loop_config(cfg_);
    }
    try {
        save_config(cfg_);
    } catch (const std::exception& e) {
        _show_save_failure(e);
        return false;
    }
    try {
        _refresh_track_lists();
    } catch (const std::exception&) {
        _log_exc(QStringLiteral("ScheduleSettingsDialog._save"));
    }
    host_._schedule_engine_reload(cfg_);
    host_.show_status(QStringLiteral("课表设置已保存"));
    return true;
}

void ScheduleSettingsDialog::_toggle_running()
{
    _collect();
    const bool running = !json_truthy(cfg_.value("running", Json()));
    if (running) {
        const QStringList overlaps = find_overlaps(cfg_);
        if (!overlaps.isEmpty())
            ZhMessageBox::warning(
                this, QStringLiteral("课程时间重叠"),
                overlaps.mid(0, settings_saving_detail::kOverlapLinesOnStart).join(QLatin1Char('\n')));
    }
    // The flag and the button change only once the file holds the new state.
    ScheduleConfig next = cfg_;
    next["running"] = running;
    try {
        save_config(next);
    } catch (const std::exception& e) {
        _show_save_failure(e);
        return;
    }
    cfg_["running"] = running;
    run_btn_->setText(running ? QStringLiteral("停止") : QStringLiteral("启动"));
    try {
        _refresh_track_lists();
    } catch (const std::exception&) {
        _log_exc(QStringLiteral("ScheduleSettingsDialog._toggle_running"));
    }
    host_._schedule_set_running(running, cfg_);
}

void ScheduleSettingsDialog::_save_and_close()
{
    try {
        auto_save_timer_->stop();
        const QStringList overlaps = find_overlaps(_collect());
        if (!overlaps.isEmpty())
            ZhMessageBox::warning(this, QStringLiteral("课程时间重叠（共 %1 处）").arg(overlaps.size()),
                                  overlaps.mid(0, settings_saving_detail::kOverlapLinesOnSave).join(QLatin1Char('\n')));
    } catch (const std::exception& e) {
        settings_saving_detail::print_failure("_save_and_close", QStringLiteral("检测失败"), e.what());
    }
    if (_save())
        accept();
}

} // namespace brindle::schedule_mode
