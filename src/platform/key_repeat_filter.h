#pragma once
// Tells the X server's automatic key repeats from fresh presses. With
// detectable auto-repeat a held key sends presses without releases; without
// it every repeat is a release and a press carrying the same time stamp.
#include <map>
#include <set>

namespace brindle {

class KeyRepeatFilter {
public:
    // True when this press only repeats a key that is held down.
    bool press_is_repeat(unsigned keycode, unsigned long time);
    void release(unsigned keycode, unsigned long time);

private:
    std::set<unsigned> down_;
    std::map<unsigned, unsigned long> last_release_;
};

} // namespace brindle
