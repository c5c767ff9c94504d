// Export of the window's configuration to a workbook and import of one in
// its place.
#include "schedule_mode/ui/schedule_settings_dialog.h"

#include "Calendar/core/json_values.h"
#include "Calendar/core/widgets/zh_dialogs.h"
#include "schedule_mode/ui/center_combo.h"
#include "schedule_mode/schedule_constants.h"
#include "schedule_mode/schedule_settings_host.h"
#include "schedule_mode/schedule_store.h"
#include "schedule_mode/schedule_workbook.h"

#include <QLineEdit>
#include <QTableWidget>

#include <utility>

namespace brindle::schedule_mode {

namespace settings_exchange_detail {

QString player_of(const Json& cfg)
{
    QString player = json_member_text(cfg, "video_player").value_or(QString()).trimmed();
    if (player.isEmpty())
        player = json_member_text(cfg, "audio_player").value_or(QString()).trimmed();
    return player;
}

} // namespace settings_exchange_detail

void ScheduleSettingsDialog::_on_export()
{
    try {
        _collect();
        QString path = zh_get_save_file_name(this, QStringLiteral("导出课表配置"), QStringLiteral("课表配置.xlsx"),
                                             QStringLiteral("Excel 文件 (*.xlsx)"));
        if (path.isEmpty())
            return;
        if (!path.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive))
            path += QStringLiteral(".xlsx");
        export_config(cfg_, path);
        ZhMessageBox::information(this, QStringLiteral("导出成功"), QStringLiteral("课表配置已导出到：\n%1").arg(path));
    } catch (const std::exception& e) {
        ZhMessageBox::warning(this, QStringLiteral("导出失败"),
                              QStringLiteral("导出失败：%1").arg(QString::fromUtf8(e.what())));
    }
}

void ScheduleSettingsDialog::_on_import()
{
    using namespace settings_exchange_detail;
    ScheduleConfig imported;
    try {
        const QString path = zh_get_open_file_name(this, QStringLiteral("导入课表配置"), QString(),
                                                   QStringLiteral("Excel 文件 (*.xlsx *.xlsm);;旧版 JSON (*.json)"));
        if (path.isEmpty())
            return;
        imported = import_config(path);
    } catch (const std::exception& e) {
        ZhMessageBox::warning(this, QStringLiteral("导入失败"),
                              QStringLiteral("导入失败：%1").arg(QString::fromUtf8(e.what())));
        return;
    }
    QString question = QStringLiteral("导入会覆盖当前所有课表设置（含铃声、播放器、课程行），确定继续？");
    // The file decides which program the timetable starts: say so.
    const QString new_player = player_of(imported);
    if (new_player != video_edit_->text().trimmed())
        question += QStringLiteral("\n\n导入后课程将用此播放器打开：%1")
                        .arg(new_player.isEmpty() ? QStringLiteral("程序内置播放器") : new_player);
    if (ZhMessageBox::question(this, QStringLiteral("确认导入"), question, QMessageBox::Yes | QMessageBox::No,
                               QMessageBox::No)
        != QMessageBox::Yes)
        return;
    // Stored first: a configuration the file does not hold is never shown as imported.
    try {
        save_config(imported);
    } catch (const std::exception& e) {
        _show_save_failure(e);
        return;
    }
    cfg_ = std::move(imported);
    video_edit_->setText(new_player);
    // The ring lists are read again: the rings the file names may have come
    // into the music folder after the window opened.
    for (const auto& [combo, key] :
         {std::pair{ring_pre_start_, PRE_START_RING_KEY}, {ring_pre_end_, PRE_END_RING_KEY}}) {
        if (combo)
            _fill_music_items(combo, json_member_text(cfg_, key).value_or(QString()));
    }
    _rebuild_table();
    host_._schedule_engine_reload(cfg_);
    ZhMessageBox::information(this, QStringLiteral("导入成功"), QStringLiteral("课表配置已导入并应用。"));
}

} // namespace brindle::schedule_mode
