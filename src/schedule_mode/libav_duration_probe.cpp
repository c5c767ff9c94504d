#include "schedule_mode/media_duration.h"

#include "platform/fs_name_codec.h"
#include "platform/lazy_library.h"

#include <QByteArray>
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

// libavformat brings about a hundred shared libraries (every codec) with it:
// loaded with the program they would lengthen every start, while most starts
// never probe a file. So they are loaded on the first probe, by the names of
// the versions these headers describe, and stay loaded.
struct LibavCalls {
    decltype(&av_dict_set) dict_set = nullptr;
    decltype(&av_dict_free) dict_free = nullptr;
    decltype(&avformat_open_input) open_input = nullptr;
    decltype(&avformat_find_stream_info) find_stream_info = nullptr;
    decltype(&avformat_close_input) close_input = nullptr;

    bool complete() const { return dict_set && dict_free && open_input && find_stream_info && close_input; }
};

LibavCalls load_libav_calls()
{
    LibavCalls calls;
    LazyLibrary util("libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR));
    LazyLibrary format("libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR));
    util.bind("av_dict_set", &calls.dict_set);
    util.bind("av_dict_free", &calls.dict_free);
    format.bind("avformat_open_input", &calls.open_input);
    format.bind("avformat_find_stream_info", &calls.find_stream_info);
    format.bind("avformat_close_input", &calls.close_input);
    return calls;
}

// Loaded once, whichever thread probes first.
const LibavCalls& libav_calls()
{
    static const LibavCalls calls = load_libav_calls();
    return calls;
}

} // namespace libav_duration_probe_detail

std::optional<double> libav_duration_probe(const QString& path)
{
    using namespace libav_duration_probe_detail;
    const LibavCalls& av = libav_calls();
    if (!av.complete())
        return std::nullopt;
    AVDictionary* options = nullptr;
    av.dict_set(&options, "probesize", kProbeBytes, 0);
    av.dict_set(&options, "analyzeduration", kAnalyzeMicroseconds, 0);
    AVFormatContext* raw = nullptr;
    const QByteArray name = fs_encode(path);
    const int opened = av.open_input(&raw, name.constData(), nullptr, &options);
    av.dict_free(&options);
    if (opened < 0)
        return std::nullopt;
    const auto close_input = [&av](AVFormatContext* ctx) { av.close_input(&ctx); };
    const std::unique_ptr<AVFormatContext, decltype(close_input)> input(raw, close_input);
    if (av.find_stream_info(input.get(), nullptr) < 0 || input->nb_streams == 0)
        return std::nullopt;
    if (input->duration == AV_NOPTS_VALUE || input->duration <= 0)
        return 0.0;
    return static_cast<double>(input->duration) / AV_TIME_BASE;
}

} // namespace brindle::schedule_mode
