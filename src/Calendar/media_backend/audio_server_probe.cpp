#include "Calendar/media_backend/audio_server_probe.h"

#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/mainloop.h>

#include <chrono>
#include <memory>

namespace brindle {

namespace {

constexpr auto kAnswerWithin = std::chrono::seconds(2);
constexpr int kPollStepUs = 50 * 1000;

struct Probe {
    bool listed = false;
    int outputs = 0;
};

void count_output(pa_context*, const pa_sink_info* info, int eol, void* data)
{
    auto* probe = static_cast<Probe*>(data);
    if (eol)
        probe->listed = true;
    else if (info)
        ++probe->outputs;
}

struct LoopDeleter {
    void operator()(pa_mainloop* loop) const { pa_mainloop_free(loop); }
};
struct ContextDeleter {
    void operator()(pa_context* context) const
    {
        pa_context_disconnect(context);
        pa_context_unref(context);
    }
};

} // namespace

bool audio_server_has_output()
{
    std::unique_ptr<pa_mainloop, LoopDeleter> loop(pa_mainloop_new());
    if (!loop)
        return false;
    std::unique_ptr<pa_context, ContextDeleter> context(
        pa_context_new(pa_mainloop_get_api(loop.get()), "BrindleCalendar"));
    if (!context || pa_context_connect(context.get(), nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        return false;

    Probe probe;
    pa_operation* listing = nullptr;
    const auto deadline = std::chrono::steady_clock::now() + kAnswerWithin;
    while (!probe.listed && std::chrono::steady_clock::now() < deadline) {
        const pa_context_state_t state = pa_context_get_state(context.get());
        if (!PA_CONTEXT_IS_GOOD(state))
            break;
        if (state == PA_CONTEXT_READY && !listing) {
            listing = pa_context_get_sink_info_list(context.get(), count_output, &probe);
            if (!listing)
                break;
        }
        if (pa_mainloop_prepare(loop.get(), kPollStepUs) < 0 || pa_mainloop_poll(loop.get()) < 0
            || pa_mainloop_dispatch(loop.get()) < 0)
            break;
    }
    if (listing) {
        pa_operation_cancel(listing);
        pa_operation_unref(listing);
    }
    return probe.listed && probe.outputs > 0;
}

} // namespace brindle
