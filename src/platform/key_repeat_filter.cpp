#include "platform/key_repeat_filter.h"

namespace brindle {

bool KeyRepeatFilter::press_is_repeat(unsigned keycode, unsigned long time)
{
    if (!down_.insert(keycode).second)
        return true;
    const auto released = last_release_.find(keycode);
    return released != last_release_.end() && released->second == time;
}

void KeyRepeatFilter::release(unsigned keycode, unsigned long time)
{
    down_.erase(keycode);
    last_release_[keycode] = time;
}

} // namespace brindle
