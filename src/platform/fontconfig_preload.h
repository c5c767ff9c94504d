#pragma once
// Loading fontconfig's configuration and font caches is the longest single
// step of a start, and nothing of it needs the application object: begun
// at the top of main on a thread of its own, it runs while the application
// object is made and the window's first parts are built. The thread reads
// numbers in a C locale of its own, so the application's locale set-up
// meanwhile does not change them under it. While it loads, the program's
// own FcInit (which Qt calls before its first font list) waits for it
// instead of loading a second copy beside it.
#include <thread>

namespace brindle {

class FontconfigPreload {
public:
    // Starts the load. The environment must be settled (fontconfig reads it),
    // and stay so until the load is over. Nothing starts while the
    // environment holds a launcher's start-up id, which the X11 platform
    // plugin removes from it while the application object is made; nor
    // without a thread to be had or a locale of its own: the first user
    // then loads fontconfig itself. One load at a time.
    FontconfigPreload();
    // Waits for the load.
    ~FontconfigPreload();

    FontconfigPreload(const FontconfigPreload&) = delete;
    FontconfigPreload& operator=(const FontconfigPreload&) = delete;

    // Returns once the load is over; at once when none is running. Any
    // thread but the loader's may wait.
    static void wait_until_loaded();

private:
    std::thread thread_;
};

} // namespace brindle
