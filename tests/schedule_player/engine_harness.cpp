#include "schedule_player/engine_harness.h"

#include "platform/fs_name_codec.h"

#include <QDir>
#include <QFileInfo>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace brindle::schedule_player::test {

namespace engine_harness_detail {

const QDate kMonday(2024, 3, 4);

// By the name's bytes (fs_encode): a test name need not be UTF-8.
void write_file(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    const int fd = ::open(fs_encode(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const bool written = fd >= 0 && ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    if (fd >= 0)
        ::close(fd);
    if (!written)
        throw std::runtime_error("cannot write " + path.toStdString());
}

QByteArray wav_of(double seconds)
{
    const quint32 rate = 8000;
    const quint32 data = quint32(seconds * rate);
    QByteArray bytes;
    const auto le = [&bytes](quint32 v, int n) {
        for (int i = 0; i < n; ++i)
            bytes.append(char((v >> (8 * i)) & 0xFF));
    };
    bytes += "RIFF";
    le(36 + data, 4);
    bytes += "WAVEfmt ";
    le(16, 4), le(1, 2), le(1, 2), le(rate, 4), le(rate, 4), le(1, 2), le(8, 2);
    bytes += "data";
    le(data, 4);
    bytes += QByteArray(int(data), char(0x80));
    return bytes;
}

} // namespace engine_harness_detail

EngineHarness::EngineHarness()
    : courses_(data_.file("courses")), music_(data_.file("music")), wall_(engine_harness_detail::kMonday, QTime(7, 0)),
      probe_([durations = durations_](const QString& path) -> std::optional<double> {
          const auto it = durations->find(QFileInfo(path).fileName());
          if (it == durations->end())
              return std::nullopt;
          return it->second;
      })
{
    QDir().mkpath(courses_);
    QDir().mkpath(music_);
}

void EngineHarness::add_files(const QStringList& rels)
{
    for (const QString& rel : rels)
        engine_harness_detail::write_file(QDir(courses_).filePath(rel), {});
}

void EngineHarness::set_duration(const QString& file_name, double seconds)
{
    (*durations_)[file_name] = seconds;
}

void EngineHarness::add_sound(const QString& name, double seconds)
{
    engine_harness_detail::write_file(QDir(music_).filePath(name), engine_harness_detail::wav_of(seconds));
}

Json EngineHarness::config(const Json& monday_slots) const
{
    Json row = schedule_mode::new_row();
    row["name"] = "语文";
    row["weekdays"]["0"] = monday_slots;
    row["course_dir"] = courses_.toStdString();
    Json cfg = schedule_mode::default_config();
    cfg["rows"] = Json::array({row});
    cfg["running"] = true;
    return cfg;
}

void EngineHarness::make_engine(const Json& cfg, double tick_sec)
{
    store_ = std::make_unique<schedule_mode::ScheduleStore>(store_path_.isEmpty() ? data_.file("schedule.json")
                                                                                  : store_path_);
    store_->save(cfg);
    ScheduleEngineOptions options;
    options.clock = [this] { return wall_; };
    options.monotonic = [this] { return mono_; };
    options.tick_sec = tick_sec;
    options.store = store_.get();
    options.music_folder = music_;
    engine_ = ScheduleEngine::create(backend_, cfg, options);
}

QString EngineHarness::tick_at(int h, int m, int s, int day)
{
    const QDateTime next(engine_harness_detail::kMonday.addDays(day), QTime(h, m, s));
    mono_ += wall_.msecsTo(next) / 1000.0;
    wall_ = next;
    return engine_->tick(wall_);
}

QString EngineHarness::step(double seconds)
{
    wall_ = wall_.addMSecs(qint64(seconds * 1000));
    mono_ += seconds;
    return engine_->tick(wall_);
}

QString EngineHarness::steps(int count)
{
    QString last;
    for (int i = 0; i < count; ++i)
        last = step();
    return last;
}

QStringList EngineHarness::without_folder(QStringList lines) const
{
    for (QString& line : lines)
        line.replace(courses_ + QLatin1Char('/'), QString());
    return lines;
}

QStringList EngineHarness::actions() const
{
    return without_folder(backend_->actions());
}

QStringList EngineHarness::calls() const
{
    return without_folder(backend_->calls());
}

std::optional<RowSnapshot> EngineHarness::row_state(int index)
{
    const EngineSnapshot snap = engine_->state_snapshot();
    const auto it = snap.rows.find(index);
    if (it == snap.rows.end())
        return std::nullopt;
    return it->second;
}

SchedulePollReport report(bool finished, std::optional<double> position, std::optional<double> duration,
                          std::optional<bool> ext_done)
{
    return SchedulePollReport{finished, position, duration, ext_done};
}

} // namespace brindle::schedule_player::test
