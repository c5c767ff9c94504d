#include "schedule_player/schedule_engine.h"

#include "Calendar/core/crash_log.h"
#include "Calendar/core/guarded_thread.h"
#include "Calendar/core/live_threads.h"
#include "schedule_mode/schedule_constants.h"
#include "schedule_player/schedule_engine_internal.h"

#include <algorithm>
#include <chrono>
#include <cxxabi.h>
#include <typeinfo>

namespace brindle::schedule_player {

namespace schedule_engine_detail {

double steady_seconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

QString demangled(const std::type_info& type)
{
    int status = 0;
    char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    const QString text = QString::fromLatin1(status == 0 && name ? name : type.name());
    std::free(name);
    return text;
}

bool is_running_config(const ScheduleConfig& cfg)
{
    if (!cfg.is_object())
        return false;
    const auto it = cfg.find("running");
    return it != cfg.end() && !schedule_mode::json_is_empty(*it);
}

ScheduleConfig usable_config(ScheduleConfig cfg)
{
    if (!cfg.is_object() || cfg.empty())
        return schedule_mode::default_config();
    return cfg;
}

} // namespace schedule_engine_detail

QString current_failure_text()
{
    try {
        throw;
    } catch (const std::exception& e) {
        return QStringLiteral("%1('%2')")
            .arg(schedule_engine_detail::demangled(typeid(e)), QString::fromUtf8(e.what()));
    } catch (...) {
        const std::type_info* type = abi::__cxa_current_exception_type();
        return type ? schedule_engine_detail::demangled(*type) + QStringLiteral("()") : QStringLiteral("unknown()");
    }
}

std::shared_ptr<ScheduleEngine> ScheduleEngine::create(std::shared_ptr<ScheduleMediaBackend> backend,
                                                       ScheduleConfig cfg, ScheduleEngineOptions options)
{
    return std::shared_ptr<ScheduleEngine>(new ScheduleEngine(std::move(backend), std::move(cfg), std::move(options)));
}

ScheduleEngine::ScheduleEngine(std::shared_ptr<ScheduleMediaBackend> backend, ScheduleConfig cfg,
                               ScheduleEngineOptions options)
    : backend_(backend ? std::move(backend) : std::make_shared<ScheduleMediaBackend>()),
      clock_(options.clock ? std::move(options.clock) : [] { return QDateTime::currentDateTime(); }),
      monotonic_(options.monotonic ? std::move(options.monotonic) : schedule_engine_detail::steady_seconds),
      tick_sec_(std::max(MIN_TICK_SEC, options.tick_sec)), store_(options.store),
      music_folder_(std::move(options.music_folder)), path_form_(options.path_form),
      mailbox_(std::make_shared<EngineMailbox>()), cfg_(schedule_engine_detail::usable_config(std::move(cfg)))
{
}

ScheduleEngine::~ScheduleEngine()
{
    stop(false);
}

double ScheduleEngine::mono() const
{
    return monotonic_();
}

bool ScheduleEngine::start()
{
    auto run = std::make_shared<EngineRun>();
    run->tick_sec = tick_sec_;
    {
        std::lock_guard hold(mailbox_->mutex);
        if (mailbox_->current_run && !mailbox_->current_run->done)
            return false;
        mailbox_->current_run = run;
    }
    try {
        auto* thread = GuardedThread::create(
            [engine = weak_from_this(), mailbox = mailbox_, run] { run_loop(engine, mailbox, run); });
        thread->setObjectName(QStringLiteral("SchedulePlayer"));
        QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
        start_thread(thread);
    } catch (...) {
        std::lock_guard hold(mailbox_->mutex);
        if (mailbox_->current_run == run)
            mailbox_->current_run.reset();
        throw;
    }
    return true;
}

void ScheduleEngine::run_loop(std::weak_ptr<ScheduleEngine> engine, std::shared_ptr<EngineMailbox> mailbox,
                              std::shared_ptr<EngineRun> run)
{
    {
        std::lock_guard hold(mailbox->mutex);
        run->thread_id = std::this_thread::get_id();
    }
    const auto stopped = [&] {
        std::lock_guard hold(mailbox->mutex);
        return run->stop;
    };
    while (!stopped() && !QThread::currentThread()->isInterruptionRequested()) {
        if (auto strong = engine.lock()) {
            strong->tick_for_run(*run);
        } else {
            break;
        }
        std::unique_lock hold(mailbox->mutex);
        mailbox->cv.wait_for(hold, std::chrono::duration<double>(run->tick_sec),
                             [&] { return run->wake || run->stop; });
        run->wake = false;
    }
    if (auto strong = engine.lock())
        strong->finish_run(run);
    {
        std::lock_guard hold(run->done_mutex);
        run->done = true;
    }
    run->done_cv.notify_all();
}

void ScheduleEngine::tick_for_run(const EngineRun& run)
{
    std::lock_guard hold(lock_);
    {
        std::lock_guard mail(mailbox_->mutex);
        if (run.stop || mailbox_->current_run.get() != &run)
            return;
    }
    try {
        tick_locked(clock_());
    } catch (...) {
        errors_ << current_failure_text();
    }
}

void ScheduleEngine::finish_run(const std::shared_ptr<EngineRun>& run)
{
    std::lock_guard hold(lock_);
    {
        std::lock_guard mail(mailbox_->mutex);
        // A later start owns the player now: closing it would cut its course.
        if (mailbox_->current_run && mailbox_->current_run != run)
            return;
        if (mailbox_->current_run == run)
            mailbox_->current_run.reset();
    }
    try {
        backend_->stop_course();
    } catch (const std::exception&) {
        // the thread is ending; nothing is left to tell
        _log_exc(QStringLiteral("ScheduleEngine.finish_run"));
    }
    playing_ = false;
    active_key_.reset();
}

void ScheduleEngine::stop(bool wait, double timeout)
{
    std::shared_ptr<EngineRun> run;
    bool own_thread = false;
    {
        std::lock_guard hold(mailbox_->mutex);
        run = std::move(mailbox_->current_run);
        mailbox_->current_run.reset();
        if (run) {
            run->stop = true;
            own_thread = run->thread_id == std::this_thread::get_id();
        }
    }
    mailbox_->cv.notify_all();
    if (wait && run && !own_thread) {
        std::unique_lock hold(run->done_mutex);
        run->done_cv.wait_for(hold, std::chrono::duration<double>(std::max(0.0, timeout)),
                              [&] { return run->done.load(); });
    }
    std::lock_guard hold(lock_);
    if (playing_) {
        _safe_call("stop_course", [](ScheduleMediaBackend& b) { b.stop_course(); });
        playing_ = false;
    }
    active_key_.reset();
}

bool ScheduleEngine::is_running() const
{
    std::lock_guard hold(mailbox_->mutex);
    return mailbox_->current_run && !mailbox_->current_run->done;
}

void ScheduleEngine::wake_locked()
{
    if (mailbox_->current_run)
        mailbox_->current_run->wake = true;
}

void ScheduleEngine::reload(ScheduleConfig cfg)
{
    {
        std::lock_guard hold(mailbox_->mutex);
        mailbox_->cfg = schedule_engine_detail::usable_config(std::move(cfg));
        wake_locked();
    }
    mailbox_->cv.notify_all();
}

void ScheduleEngine::take_mailbox()
{
    std::optional<ScheduleConfig> cfg;
    std::vector<EngineRequest> requests;
    {
        std::lock_guard hold(mailbox_->mutex);
        cfg.swap(mailbox_->cfg);
        requests.swap(mailbox_->requests);
    }
    if (cfg) {
        keep_saved_progress(*cfg);
        cfg_ = std::move(*cfg);
    }
    _drain_requests(std::move(requests));
}

void ScheduleEngine::keep_saved_progress(ScheduleConfig& incoming)
{
    Json& incoming_rows = incoming["rows"];
    for (auto it = unmerged_.begin(); it != unmerged_.end();) {
        const int ri = it->first;
        const SavedProgress& saved = it->second;
        const bool same_row = incoming_rows.is_array() && ri < static_cast<int>(incoming_rows.size())
            && incoming_rows[ri].is_object() && incoming_rows[ri].value("course_dir", Json("")) == saved.course_dir;
        if (!same_row) {
            it = unmerged_.erase(it);
            continue;
        }
        Json& row = incoming_rows[ri];
        const Json progress = row.value("progress", Json());
        const bool stale = std::find(saved.earlier.begin(), saved.earlier.end(), progress) != saved.earlier.end();
        if (stale && progress != saved.after) {
            row["progress"] = saved.after;
            ++it; // still waiting for the GUI to take it in
        } else {
            it = unmerged_.erase(it); // taken in, or changed by the user since
        }
    }
}

QString ScheduleEngine::tick(const std::optional<QDateTime>& now)
{
    const QDateTime at = now ? *now : clock_();
    std::lock_guard hold(lock_);
    return tick_locked(at);
}

QString ScheduleEngine::tick_locked(const QDateTime& now)
{
    const int weekday = weekday_of(now);
    const int minute = now_minute(now);
    take_mailbox();
    if (!schedule_engine_detail::is_running_config(cfg_)) {
        if (active_key_)
            _leave_slot(now);
        return QStringLiteral("idle");
    }
    const std::optional<ActiveSlot> active = active_slot(cfg_, weekday, minute);
    const std::optional<SlotKey> key = slot_key(now, active);
    if (key != active_key_) {
        if (active_key_)
            _leave_slot(now);
        active_key_ = key;
        if (active)
            _enter_slot(now, *active);
    }
    if (active_key_)
        _advance();
    return playing_ ? QStringLiteral("playing") : QStringLiteral("waiting");
}

Json& ScheduleEngine::rows()
{
    static const Json no_rows = Json::array();
    Json& found = cfg_["rows"];
    if (!found.is_array())
        found = no_rows;
    return found;
}

RowRuntime& ScheduleEngine::_rt(int ri, const ScheduleRow& row)
{
    const QString stamp = row_text(row, "course_dir");
    const auto found = runtimes_.find(ri);
    if (found != runtimes_.end() && found->second.dir_stamp == stamp)
        return found->second;
    RowRuntime& rt = runtimes_[ri];
    rt.dir_stamp = stamp;
    rt.files = build_playlist(row);
    rt.group_start = start_index(rt.files, row);
    rt.cur = rt.group_start;
    rt.pos = 0;
    rt.pos_exact = 0.0;
    rt.group_end.reset();
    return rt;
}

QString ScheduleEngine::music_folder() const
{
    return music_folder_ ? *music_folder_ : schedule_mode::music_dir();
}

} // namespace brindle::schedule_player
