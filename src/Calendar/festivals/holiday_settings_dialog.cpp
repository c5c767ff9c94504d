#include "Calendar/festivals/holiday_settings_dialog.h"
#include "Calendar/core/widgets/dialog_enter_keys.h"
#include "Calendar/core/widgets/widget_style_sheet.h"

#include "Calendar/core/crash_log.h"
#include "Calendar/core/holiday_manager.h"
#include "Calendar/core/json_values.h"
#include "Calendar/core/widgets/zh_dialogs.h"
#include "Calendar/festivals/festival_host.h"
#include "Calendar/festivals/holiday_failure_line.h"
#include "holiday_sources/holiday_choices.h"
#include "net_ssl/http/fetch_failure_causes.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <stdexcept>

namespace brindle {
namespace {

namespace hs = holiday_sources;

const QString kRunningText = QStringLiteral("正在联网更新法定假日（当年 + 次年）…");

void fill_choices(QComboBox* combo, const std::vector<hs::Choice>& table, const Json& stored, const char* fallback)
{
    for (const auto& [key, label] : table)
        combo->addItem(label, key);
    const QString wanted =
        stored.is_string() ? QString::fromStdString(stored.get<std::string>()) : QString::fromLatin1(fallback);
    const int index = combo->findData(wanted);
    combo->setCurrentIndex(index >= 0 ? index : 0);
}

QString shown(const Json& record, const char* key, const QString& when_empty)
{
    const auto it = record.find(key);
    if (it == record.end() || it->is_null() || (it->is_string() && it->get<std::string>().empty()))
        return when_empty;
    return json_display_text(*it);
}

QString data_or(const QComboBox* combo, const char* fallback)
{
    const QString key = combo->currentData().toString();
    return key.isEmpty() ? QString::fromLatin1(fallback) : key;
}

} // namespace

HolidaySettingsDialog::HolidaySettingsDialog(QWidget* parent, FestivalHost& host, HolidayManualUpdate& updater)
    : QDialog(parent), host_(host), updater_(updater)
{
    setWindowTitle(QStringLiteral("法定假日更新设置"));
    resize(620, 460);
    auto* layout = new QVBoxLayout(this);

    const hs::SettingsRecord cfg = hs::load_settings();
    auto* form = new QFormLayout();
    ui_.auto_combo = new QComboBox(this);
    fill_choices(ui_.auto_combo, hs::auto_modes(), cfg.value("auto", Json()), "monthly");
    form->addRow(QStringLiteral("自动更新时间："), ui_.auto_combo);
    ui_.src_combo = new QComboBox(this);
    fill_choices(ui_.src_combo, hs::sources(), cfg.value("source", Json()), "auto");
    form->addRow(QStringLiteral("数据源："), ui_.src_combo);
    layout->addLayout(form);

    ui_.note = new QLabel(hs::source_note(), this);
    ui_.note->setWordWrap(true);
    set_widget_style_sheet(ui_.note, QStringLiteral("color:#666666; font-size:12px;"));
    layout->addWidget(ui_.note);
    ui_.state = new QLabel(this);
    ui_.state->setWordWrap(true);
    layout->addWidget(ui_.state);
    ui_.progress = new QLabel(this);
    ui_.progress->setWordWrap(true);
    layout->addWidget(ui_.progress);

    auto* row = new QHBoxLayout();
    ui_.manual_btn = new QPushButton(QStringLiteral("手动更新"), this);
    ui_.manual_btn->setToolTip(QStringLiteral("立即从所选数据源更新当年与次年的法定假日与调休安排"));
    ui_.cancel_btn = new QPushButton(QStringLiteral("取消"), this);
    ui_.cancel_btn->setToolTip(QStringLiteral("停止这次手动更新，不写入任何数据"));
    ui_.cancel_btn->hide();
    ui_.save_btn = new QPushButton(QStringLiteral("保存"), this);
    ui_.close_btn = new QPushButton(QStringLiteral("关闭"), this);
    row->addWidget(ui_.manual_btn);
    row->addWidget(ui_.cancel_btn);
    row->addStretch(1);
    row->addWidget(ui_.save_btn);
    row->addWidget(ui_.close_btn);
    layout->addLayout(row);
    layout->addStretch(1);
    // Enter in the form saves it; the update that fetches and writes the
    // holiday data starts on a click only.
    keep_enter_off({ui_.manual_btn});
    ui_.save_btn->setDefault(true);

    connect(&updater_, &HolidayManualUpdate::finished, this, &HolidaySettingsDialog::on_manual_finished);
    connect(ui_.manual_btn, &QPushButton::clicked, this, [this] { _do_manual(); });
    connect(ui_.cancel_btn, &QPushButton::clicked, this, [this] { _do_cancel(); });
    wait_ticker_ = new QTimer(this);
    wait_ticker_->setInterval(1000);
    connect(wait_ticker_, &QTimer::timeout, this, [this] { show_waited(); });
    connect(ui_.save_btn, &QPushButton::clicked, this, [this] { _do_save(); });
    connect(ui_.close_btn, &QPushButton::clicked, this, &QDialog::accept);

    // A run started from an earlier opening is still going: wait for it.
    if (updater_.running()) {
        awaited_run_ = updater_.current_run();
        show_running();
    }
    _refresh_state();
}

void HolidaySettingsDialog::_refresh_state()
{
    const hs::SettingsRecord cfg = hs::load_settings();
    const QString cadence = shown(cfg, "auto", QStringLiteral("monthly"));
    const QString cadence_label = hs::auto_mode_label(cadence);
    ui_.state->setText(QStringList{
        QStringLiteral("上次更新：%1").arg(shown(cfg, "last_update", QStringLiteral("从未更新"))),
        QStringLiteral("数据源：%1").arg(shown(cfg, "last_source", QStringLiteral("—"))),
        QStringLiteral("结果：%1").arg(shown(cfg, "last_result", QStringLiteral("—"))),
        QStringLiteral("自动节奏：%1").arg(cadence_label.isEmpty() ? QStringLiteral("—") : cadence_label),
    }
                           .join(QLatin1Char('\n')));
}

std::optional<hs::SettingsRecord> HolidaySettingsDialog::_apply()
{
    const QString cadence = data_or(ui_.auto_combo, "monthly");
    const QString source = data_or(ui_.src_combo, "auto");
    hs::SettingsRecord record;
    const bool saved = hs::update_settings([&](hs::SettingsRecord& r) {
        r["auto"] = cadence.toStdString();
        r["source"] = source.toStdString();
        record = r;
    });
    _refresh_state();
    if (!saved)
        return std::nullopt;
    return record;
}

void HolidaySettingsDialog::_do_save()
{
    if (_apply()) {
        ZhMessageBox::information(this, QStringLiteral("已保存"), QStringLiteral("法定假日更新设置已保存并立即生效。"));
    } else {
        ZhMessageBox::warning(this, QStringLiteral("保存失败"),
                              QStringLiteral("法定假日更新设置未能保存，请检查数据目录是否可写。"));
    }
}

void HolidaySettingsDialog::show_running()
{
    ui_.manual_btn->setEnabled(false);
    ui_.cancel_btn->setEnabled(!updater_.cancelling());
    ui_.cancel_btn->show();
    wait_ticker_->start();
    show_waited();
}

void HolidaySettingsDialog::show_waited()
{
    if (updater_.cancelling()) {
        ui_.progress->setText(QStringLiteral("正在取消更新…"));
        return;
    }
    const qint64 seconds = updater_.elapsed_seconds();
    ui_.progress->setText(seconds < 1 ? kRunningText : kRunningText + QStringLiteral("（已等待 %1 秒）").arg(seconds));
}

void HolidaySettingsDialog::_do_cancel()
{
    if (!updater_.running())
        return;
    updater_.cancel();
    ui_.cancel_btn->setEnabled(false);
    show_waited();
}

void HolidaySettingsDialog::_do_manual()
{
    if (updater_.running())
        return;
    // The refresh reads the source from the file: without the saved choice it
    // would use another source than the one on screen.
    if (!_apply()) {
        ui_.progress->setText(QStringLiteral("更新失败：%1（已保留本地缓存）").arg(QStringLiteral("设置未能保存")));
        return;
    }
    std::shared_ptr<HolidayManager> manager = host_.holiday_manager();
    HolidayManualUpdate::Job job;
    if (manager) {
        job = [manager](const HolidayManualUpdate::CancelTest& cancelled) {
            // Gathers why each source failed, as the start-up refresh does.
            const FetchFailureCauses causes;
            HolidayManualUpdate::Outcome outcome;
            const HolidayRefreshReport report = manager->refresh_online_run(std::nullopt, false, cancelled);
            if (report.stopped) {
                outcome.cancelled = true;
                return outcome;
            }
            outcome.changed = report.changed;
            outcome.refresh_run = report.run;
            outcome.line = holiday_failure_line(report, causes);
            if (!report.reached_source) {
                // The offline choice asks for nothing: the run did what was
                // asked, and says that nothing was fetched.
                if (report.offline)
                    outcome.note = QStringLiteral("所选数据源不联网，未获取新数据");
                else // nothing changed because nothing was reached is no "update done"
                    outcome.failure = causes.after(QStringLiteral("未能连接任何节假日数据源"));
            }
            return outcome;
        };
    } else
        job = [](const HolidayManualUpdate::CancelTest&) -> HolidayManualUpdate::Outcome {
            throw std::runtime_error("节假日管理器不可用");
        };
    awaited_run_ = updater_.start(std::move(job));
    show_running();
}

void HolidaySettingsDialog::on_manual_finished(int run, HolidayManualUpdate::End end, bool changed,
                                               const QString& message)
{
    if (run != awaited_run_)
        return; // the outcome of a run this window did not wait for
    awaited_run_ = 0;
    wait_ticker_->stop();
    ui_.cancel_btn->hide();
    if (end == HolidayManualUpdate::End::Cancelled) {
        ui_.progress->setText(QStringLiteral("已取消更新，未写入任何数据（已保留本地缓存）"));
    } else if (end == HolidayManualUpdate::End::Done) {
        ui_.progress->setText(
            QStringLiteral("更新完成")
            + (changed ? QStringLiteral("（数据有变化，已刷新日历）") : QStringLiteral("（数据无变化）"))
            + (message.isEmpty() ? QString() : QStringLiteral("：") + message));
        if (changed) {
            try {
                host_.refresh_calendar();
            } catch (...) {
                _log_exc(QStringLiteral("HolidaySettingsDialog.refresh_calendar"));
            }
        }
    } else {
        ui_.progress->setText(QStringLiteral("更新失败：%1（已保留本地缓存）")
                                  .arg(message.isEmpty() ? QStringLiteral("未知错误") : message));
    }
    ui_.manual_btn->setEnabled(true);
    _refresh_state();
}

} // namespace brindle

#include "moc_holiday_settings_dialog.cpp"
