// The memory-release page (tools page 4): settings kept in config.json, the
// periodic release service, release now, and the program's own trim.
#include "Calendar/app/brindle_calendar_app.h"

#include "Calendar/app/mem_release_run.h"
#include "Calendar/app/mem_release_worker.h"
#include "Calendar/app/theme_check_box.h"
#include "Calendar/core/config.h"
#include "Calendar/core/crash_log.h"
#include "Calendar/core/guarded_thread.h"
#include "Calendar/core/json_values.h"
#include "Calendar/core/live_threads.h"
#include "Calendar/core/safe_slot.h"
#include "Calendar/core/widgets/setting_save.h"
#include "Calendar/core/widgets/widget_style_sheet.h"
#include "platform/working_set.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>
#include <memory>

namespace brindle {

namespace app_mem_release_detail {

const QString kTitleSheet = QStringLiteral("font-size:20px;font-weight:bold;");
const QString kStopped = QStringLiteral("自动释放服务：未启动");

// The stored interval in minutes; a stored 0 or empty value reads as 10.
int stored_interval(const Config& config)
{
    const Json v = config.get("mem_release_interval", 10);
    if (v.is_string() && v.get<std::string>().empty())
        return 10;
    const int minutes = json_int_or(v, 10);
    return minutes == 0 ? 10 : minutes;
}

QString stored_excludes(const Config& config)
{
    const Json v = config.get("mem_release_excludes", "");
    return v.is_string() ? QString::fromStdString(v.get<std::string>()) : QString();
}

QSet<QString> stored_exclude_names(const Config& config)
{
    return _mem_parse_excludes(stored_excludes(config));
}

// Stores a setting only when it differs from what is in force, so building
// the page does not rewrite config.json at every start.
void store_setting(QWidget* parent, Config& config, const char* key, const Json& value, const Json& default_value)
{
    if (config.get(key, default_value) == value)
        return;
    set_setting_or_tell(parent, config, key, value, QStringLiteral("内存释放设置"));
}

} // namespace app_mem_release_detail

using namespace app_mem_release_detail;

QWidget* BrindleCalendarApp::_create_memory_release_page()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("MemRelease"));
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(18, 18, 18, 18);
    v->setSpacing(10);

    auto* title = new QLabel(QStringLiteral("说明"));
    set_widget_style_sheet(title, kTitleSheet);
    v->addWidget(title);
    auto* desc = new QLabel(QStringLiteral("释放应用程序运行时未能及时释放的内存资源，降低内存占用，保证系统流畅。可立"
                                           "即释放，也可设定随软件启动后定时自动释放；"
                                           "可指定不优化的进程名以跳过关键程序。"));
    desc->setWordWrap(true);
    set_widget_style_sheet(desc,
                           QStringLiteral("border: 1px solid #c0c4cc;border-radius: 4px;padding: 6px;"
                                          "background-color: #fafafa;color: #555;"));
    v->addWidget(desc);
    if (!working_set_->can_release_others()) {
        // Without the right to page out other processes, say what a run does.
        auto* scope = new QLabel(
            QStringLiteral("本系统不允许本程序释放其他进程的内存：只释放本程序自身的内存，其他进程记为无法打开。"));
        scope->setObjectName(QStringLiteral("mem_release_scope"));
        scope->setWordWrap(true);
        v->addWidget(scope);
    }
    v->addSpacing(10);

    auto* settings_title = new QLabel(QStringLiteral("设置"));
    set_widget_style_sheet(settings_title, kTitleSheet);
    v->addWidget(settings_title);

    ui_.mem_release_autostart_chk =
        new ThemeCheckBox(QStringLiteral("随软件自动启动（启动程序时自动开启内存释放服务）"));
    connect(ui_.mem_release_autostart_chk, &QCheckBox::toggled, this,
            [this](bool ticked) { _mem_release_on_autostart(ticked); });
    v->addWidget(ui_.mem_release_autostart_chk);
    ui_.mem_release_timed_chk = new ThemeCheckBox(QStringLiteral("定时释放内存"));
    connect(ui_.mem_release_timed_chk, &QCheckBox::toggled, this,
            [this](bool ticked) { _mem_release_on_timed(ticked); });
    v->addWidget(ui_.mem_release_timed_chk);

    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(new QLabel(QStringLiteral("释放间隔：")));
    ui_.mem_release_interval = new QSpinBox;
    ui_.mem_release_interval->setRange(1, 180);
    ui_.mem_release_interval->setSuffix(QStringLiteral(" 分钟"));
    set_widget_style_sheet(ui_.mem_release_interval,
                           QStringLiteral("QSpinBox {  border: 1px solid #c0c4cc;  border-radius: 4px;  padding: 4px "
                                          "6px;  background-color: #fafafa;  color: #555;}"));
    connect(ui_.mem_release_interval, &QSpinBox::valueChanged, this,
            [this](int value) { _mem_release_on_interval(value); });
    row->addWidget(ui_.mem_release_interval);
    row->addStretch(1);
    v->addLayout(row);

    v->addWidget(new QLabel(QStringLiteral("不优化进程名（换行或逗号分隔；留空表示优化全部进程）：")));
    ui_.mem_release_excludes = new QPlainTextEdit;
    ui_.mem_release_excludes->setPlainText(stored_excludes(*config_));
    ui_.mem_release_excludes->setMaximumHeight(80);
    set_widget_style_sheet(ui_.mem_release_excludes,
                           QStringLiteral("QPlainTextEdit {  border: 1px solid #c0c4cc;  border-radius: 4px;  "
                                          "padding: 6px;  background-color: #fafafa;  color: #555;}"));
    connect(ui_.mem_release_excludes, &QPlainTextEdit::textChanged, this, [this] { _mem_release_on_excludes(); });
    v->addWidget(ui_.mem_release_excludes);

    ui_.mem_release_now_btn = new QPushButton(QStringLiteral("立即释放"));
    ui_.mem_release_now_btn->setCursor(Qt::PointingHandCursor);
    ui_.mem_release_now_btn->setMinimumHeight(34);
    set_widget_style_sheet(ui_.mem_release_now_btn,
                           QStringLiteral("QPushButton {  border: 1px solid #1a73e8;  border-radius: 4px;  padding: "
                                          "6px 12px;  background-color: #1a73e8;  color: #ffffff;}QPushButton:hover "
                                          "{  background-color: #3b8bf0;  border: 1px solid #3b8bf0;}"
                                          "QPushButton:pressed {  background-color: #1558b0;  border: 1px solid "
                                          "#1558b0;}"));
    connect(ui_.mem_release_now_btn, &QPushButton::clicked, this, [this] { _mem_release_now(); });
    v->addWidget(ui_.mem_release_now_btn);

    ui_.mem_release_status = new QLabel(kStopped);
    ui_.mem_release_status->setWordWrap(true);
    v->addWidget(ui_.mem_release_status);
    v->addStretch(1);

    _mem_timer_ensure();
    _mem_release_load_settings();
    return page;
}

void BrindleCalendarApp::_mem_release_load_settings()
{
    // The handlers run as for a user's change: a ticked box starts the
    // service, an interval other than 1 is rewritten clamped.
    ui_.mem_release_autostart_chk->setChecked(json_truthy(config_->get("mem_release_autostart", false)));
    ui_.mem_release_timed_chk->setChecked(json_truthy(config_->get("mem_release_timed", false)));
    ui_.mem_release_interval->setValue(stored_interval(*config_));
    _mem_release_update_status();
}

void BrindleCalendarApp::_mem_release_start_stored_service()
{
    try {
        if (json_truthy(config_->get("mem_release_autostart", false))
            || json_truthy(config_->get("mem_release_timed", false)))
            _mem_release_set_service(true);
    } catch (...) {
        _log_exc(QStringLiteral("_mem_release_start_stored_service"));
    }
}

void BrindleCalendarApp::_mem_release_on_autostart(bool ticked)
{
    store_setting(this, *config_, "mem_release_autostart", ticked, false);
    if (ticked && !_mem_release_service_running())
        _mem_release_set_service(true);
    else if (!ticked && !(ui_.mem_release_timed_chk && ui_.mem_release_timed_chk->isChecked()))
        _mem_release_set_service(false);
    _mem_release_update_status();
}

void BrindleCalendarApp::_mem_release_on_timed(bool ticked)
{
    store_setting(this, *config_, "mem_release_timed", ticked, false);
    _mem_release_set_service(ticked);
    _mem_release_update_status();
}

void BrindleCalendarApp::_mem_release_on_interval(int value)
{
    store_setting(this, *config_, "mem_release_interval", value, 10);
    if (_mem_release_service_running())
        _mem_release_set_service(true);
}

void BrindleCalendarApp::_mem_release_on_excludes()
{
    store_setting(this, *config_, "mem_release_excludes", ui_.mem_release_excludes->toPlainText().toStdString(), "");
}

bool BrindleCalendarApp::_mem_release_service_running() const
{
    return ui_.mem_timer && ui_.mem_timer->isActive();
}

QTimer* BrindleCalendarApp::_mem_timer_ensure()
{
    if (!ui_.mem_timer) {
        ui_.mem_timer = new QTimer(this);
        connect(ui_.mem_timer, &QTimer::timeout, this,
                [slot = safe_slot(QStringLiteral("BrindleCalendarApp._mem_release_on_timer"),
                                  [this] { _mem_release_on_timer(); })]() mutable { slot(); });
    }
    return ui_.mem_timer;
}

void BrindleCalendarApp::_mem_release_set_service(bool running)
{
    QTimer* t = _mem_timer_ensure();
    t->stop();
    if (running) {
        const int minutes = std::max(1, stored_interval(*config_));
        t->setInterval(minutes * 60 * 1000);
        t->start();
    }
    _mem_release_update_status();
}

void BrindleCalendarApp::_mem_release_update_status()
{
    if (!ui_.mem_release_status || mem_release_now_run_)
        return; // a release-now run shows its progress until it ends
    if (_mem_release_service_running()) {
        const bool timed = ui_.mem_release_timed_chk && ui_.mem_release_timed_chk->isChecked();
        ui_.mem_release_status->setText(
            QStringLiteral("自动释放服务：运行中（每 %1 分钟%2）")
                .arg(stored_interval(*config_))
                .arg(timed ? QStringLiteral("自动释放") : QStringLiteral("，但定时释放未启用")));
    } else {
        ui_.mem_release_status->setText(kStopped);
    }
}

void BrindleCalendarApp::_mem_release_on_show()
{
    _mem_release_update_status();
}

quint64 BrindleCalendarApp::_mem_release_do(bool include_self, const QString& log_tag, MemReleaseReplies replies)
{
    const quint64 run = ++mem_release_run_no_;
    auto* worker = new MemReleaseWorker(run, working_set_, stored_exclude_names(*config_), include_self, log_tag);
    // Queued: the worker emits from its own thread; with the window as the
    // context, answers for a window that is gone are never delivered.
    if (replies.progress)
        connect(worker, &MemReleaseWorker::progressed, this, replies.progress);
    connect(worker, &MemReleaseWorker::released, this,
            [this, done = replies.done](quint64 r, const MemReleaseReport& report) {
                --mem_release_in_flight_;
                if (done)
                    done(r, report);
            });
    connect(worker, &MemReleaseWorker::failed, this,
            [this, failed = replies.failed](quint64 r, const QString& message) {
                --mem_release_in_flight_;
                if (failed)
                    failed(r, message);
            });
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    start_thread(worker);
    ++mem_release_in_flight_; // its answers are queued behind this
    return run;
}

bool BrindleCalendarApp::_mem_release_running() const
{
    return mem_release_in_flight_ > 0;
}

void BrindleCalendarApp::_mem_release_in_background(std::function<void(const MemReleaseCounts&)> done)
{
    MemReleaseReplies replies;
    replies.done = [done = std::move(done)](quint64, const MemReleaseReport& r) { done(r.counts); };
    _mem_release_do(true, QStringLiteral("_bt_post_run_mem_release"), std::move(replies));
}

void BrindleCalendarApp::_mem_release_now()
{
    if (mem_release_now_run_)
        return; // the page already waits for a run
    // Only the run the page waits for writes its line; a page that is gone
    // takes nothing.
    QPointer<QLabel> status = ui_.mem_release_status;
    QPointer<QPushButton> button = ui_.mem_release_now_btn;
    const auto finish = [this, status, button](quint64 run, const QString& text) {
        if (run != mem_release_now_run_)
            return;
        mem_release_now_run_ = 0;
        if (button)
            button->setEnabled(true);
        if (status)
            status->setText(text);
    };
    MemReleaseReplies replies;
    replies.progress = [this, status](quint64 run, int done, int total) {
        if (status && run == mem_release_now_run_)
            status->setText(mem_release_progress_text(done, total));
    };
    replies.done = [finish](quint64 run, const MemReleaseReport& r) { finish(run, mem_release_summary(r)); };
    replies.failed = [finish](quint64 run, const QString& message) {
        finish(run, QStringLiteral("释放失败：") + message);
    };
    try {
        if (button)
            button->setEnabled(false);
        if (status)
            status->setText(QStringLiteral("正在释放内存…"));
        mem_release_now_run_ = _mem_release_do(true, QStringLiteral("_mem_release_now"), std::move(replies));
    } catch (const std::exception& e) {
        _log_exc(QStringLiteral("_mem_release_now"));
        finish(mem_release_now_run_, QStringLiteral("释放失败：") + QString::fromUtf8(e.what()));
    }
}

void BrindleCalendarApp::_mem_release_on_timer()
{
    // A tick while a run still goes adds nothing: the next period comes.
    if (_mem_release_running())
        return;
    try {
        _mem_release_do(false, QStringLiteral("_mem_release_on_timer"), {});
    } catch (...) {
        _log_exc(QStringLiteral("_mem_release_on_timer"));
    }
}

void BrindleCalendarApp::_mem_release_maybe_autostart()
{
    try {
        if (json_truthy(config_->get("mem_release_autostart", false)))
            _mem_release_set_service(true);
    } catch (...) {
        _log_exc(QStringLiteral("_mem_release_maybe_autostart"));
    }
}

void BrindleCalendarApp::_mem_release_self()
{
    // Paging the program's own memory out walks each of its mappings, tens
    // of milliseconds on a large heap: a worker of its own does it, one at a
    // time, so that it never takes a turn of the window's.
    if (!working_set_ || self_release_running_)
        return;
    self_release_running_ = true;
    GuardedThread* thread = GuardedThread::create([layer = working_set_] {
        try {
            layer->release(layer->self_pid());
        } catch (const std::exception&) {
            _log_exc(QStringLiteral("BrindleCalendarApp._mem_release_self"));
        }
    });
    thread->setObjectName(QStringLiteral("self-release"));
    connect(thread, &QThread::finished, this, [this] { self_release_running_ = false; });
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    start_thread(thread, QThread::LowPriority);
}

void BrindleCalendarApp::startup_ws_trim()
{
    try {
        _mem_release_self();
    } catch (...) {
        _log_exc(QStringLiteral("startup_ws_trim"));
    }
}

} // namespace brindle
