#include "schedule_mode/media_duration.h"

#include "platform/byte_paths.h"

#include <mutex>

namespace brindle::schedule_mode {

namespace media_duration_detail {

std::mutex& probe_mutex()
{
    static std::mutex mutex;
    return mutex;
}

DurationProbe& installed_probe()
{
    static DurationProbe probe = libav_duration_probe;
    return probe;
}

DurationProbe current_probe()
{
    std::lock_guard lock(probe_mutex());
    return installed_probe();
}

DurationProbe exchange_probe(DurationProbe probe)
{
    std::lock_guard lock(probe_mutex());
    std::swap(installed_probe(), probe);
    return probe;
}

} // namespace media_duration_detail

double media_duration_sec(const QString& path)
{
    if (path.isEmpty())
        return 0.0;
    if (!path_is_file(path))
        return 0.0;
    const DurationProbe probe = media_duration_detail::current_probe();
    std::optional<double> seconds;
    if (probe) {
        try {
            seconds = probe(path);
        } catch (...) {
            seconds.reset(); // a failing probe counts as not knowing the file
        }
    }
    if (!seconds)
        seconds = wav_header_duration(path);
    if (!seconds || !(*seconds > 0.0))
        return 0.0;
    return *seconds;
}

ScopedDurationProbe::ScopedDurationProbe(DurationProbe probe)
    : previous_(media_duration_detail::exchange_probe(std::move(probe)))
{
}

ScopedDurationProbe::~ScopedDurationProbe()
{
    media_duration_detail::exchange_probe(std::move(previous_));
}

} // namespace brindle::schedule_mode
