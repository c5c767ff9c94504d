#include "platform/fontconfig_preload.h"

#include "platform/next_definition.h"

#include <fontconfig/fontconfig.h>

#include <clocale>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <system_error>

namespace brindle {

namespace {

struct LoadState {
    std::mutex mutex;
    std::condition_variable over;
    bool loading = false;
    std::thread::id loader;
};

// Process-wide, so that a late caller never meets a state already gone.
LoadState& load_state()
{
    static LoadState* const state = new LoadState;
    return *state;
}

using InitFunction = FcBool (*)();

FcBool library_init()
{
    static const InitFunction fn = next_definition<InitFunction>("FcInit");
    return fn();
}

void finish_load()
{
    LoadState& state = load_state();
    {
        const std::lock_guard lock(state.mutex);
        state.loading = false;
    }
    state.over.notify_all();
}

} // namespace

FontconfigPreload::FontconfigPreload()
{
    if (std::getenv("DESKTOP_STARTUP_ID"))
        return;
    const locale_t c_locale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    if (c_locale == locale_t(0))
        return;
    LoadState& state = load_state();
    {
        const std::lock_guard lock(state.mutex);
        if (state.loading) {
            freelocale(c_locale);
            return;
        }
        state.loading = true;
    }
    try {
        const std::lock_guard lock(state.mutex);
        thread_ = std::thread([c_locale] {
            uselocale(c_locale);
            library_init();
            uselocale(LC_GLOBAL_LOCALE);
            freelocale(c_locale);
            finish_load();
        });
        state.loader = thread_.get_id();
    } catch (const std::system_error&) {
        freelocale(c_locale);
        finish_load();
    }
}

FontconfigPreload::~FontconfigPreload()
{
    if (thread_.joinable())
        thread_.join();
}

void FontconfigPreload::wait_until_loaded()
{
    LoadState& state = load_state();
    std::unique_lock lock(state.mutex);
    state.over.wait(lock, [&state] { return !state.loading || state.loader == std::this_thread::get_id(); });
}

} // namespace brindle

// Qt's font list starts with FcInit: asked during a preload, it takes the
// preload's result (the loader itself goes straight to the library).
extern "C" FcBool FcInit(void)
{
    brindle::FontconfigPreload::wait_until_loaded();
    return brindle::library_init();
}
