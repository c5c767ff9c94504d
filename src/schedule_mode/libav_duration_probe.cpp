#include "schedule_mode/media_duration.h"

#include <QFile>
#include <memory>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

namespace brindle::schedule_mode {

namespace libav_duration_probe_detail {

// Enough for any container's header and a few packets of each stream; the
// defaults would read up to 5 MB and five seconds of every stream.
constexpr const char* kProbeBytes = "524288";
constexpr const char* kAnalyzeMicroseconds = "1000000";

struct InputCloser {
    void operator()(AVFormatContext* ctx) const { avformat_close_input(&ctx); }
};

} // namespace libav_duration_probe_detail

std::optional<double> libav_duration_probe(const QString& path)
{
    using namespace libav_duration_probe_detail;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "probesize", kProbeBytes, 0);
    av_dict_set(&options, "analyzeduration", kAnalyzeMicroseconds, 0);
    AVFormatContext* raw = nullptr;
    const QByteArray name = QFile::encodeName(path);
    const int opened = avformat_open_input(&raw, name.constData(), nullptr, &options);
    av_dict_free(&options);
    if (opened < 0)
        return std::nullopt;
    const std::unique_ptr<AVFormatContext, InputCloser> input(raw);
    if (avformat_find_stream_info(input.get(), nullptr) < 0 || input->nb_streams == 0)
        return std::nullopt;
    if (input->duration == AV_NOPTS_VALUE || input->duration <= 0)
        return 0.0;
    return static_cast<double>(input->duration) / AV_TIME_BASE;
}

} // namespace brindle::schedule_mode
