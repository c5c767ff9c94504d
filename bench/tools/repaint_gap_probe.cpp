// The longest time a real window does not repaint, watched from outside
// the program: the pointer is moved between two points every 8 ms (over
// widgets that repaint on hover), and a region of the screen is read every
// millisecond; each change of its pixels is a repaint seen. Prints the
// longest gap between two repaints seen over the run and every gap over
// 50 ms, with its start in seconds since the probe began.
//
// Usage: repaint_gap_probe x y w h ax ay bx by seconds
// Built with the benchmarks (`make bench`, target repaint_gap_probe).
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 10) {
        std::fprintf(stderr, "usage: %s x y w h ax ay bx by seconds\n", argv[0]);
        return 2;
    }
    int v[9];
    for (int i = 0; i < 9; ++i)
        v[i] = std::atoi(argv[i + 1]);
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return 1;
    const Window root = DefaultRootWindow(display);
    using Clock = std::chrono::steady_clock;
    const auto t0 = Clock::now();
    const auto seconds = [&] { return std::chrono::duration<double>(Clock::now() - t0).count(); };
    std::uint64_t last_hash = 0;
    double last_change = 0.0;
    double longest = 0.0;
    double longest_at = 0.0;
    double next_move = 0.0;
    bool at_a = false;
    std::vector<std::pair<double, double>> long_gaps;
    int changes = 0;
    while (seconds() < v[8]) {
        const double now = seconds();
        if (now >= next_move) {
            at_a = !at_a;
            XTestFakeMotionEvent(display, -1, at_a ? v[4] : v[6], at_a ? v[5] : v[7], CurrentTime);
            XFlush(display);
            next_move = now + 0.008;
        }
        XImage* image = XGetImage(display, root, v[0], v[1], unsigned(v[2]), unsigned(v[3]), AllPlanes, ZPixmap);
        if (!image)
            return 1;
        std::uint64_t hash = 1469598103934665603ull;
        const std::size_t bytes = std::size_t(image->bytes_per_line) * std::size_t(image->height);
        for (std::size_t i = 0; i < bytes; ++i)
            hash = (hash ^ std::uint8_t(image->data[i])) * 1099511628211ull;
        XDestroyImage(image);
        const double seen = seconds();
        if (hash != last_hash) {
            if (changes > 0) {
                const double gap = seen - last_change;
                if (gap > longest) {
                    longest = gap;
                    longest_at = last_change;
                }
                if (gap > 0.05)
                    long_gaps.emplace_back(last_change, gap);
            }
            ++changes;
            last_hash = hash;
            last_change = seen;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::printf("repaints seen: %d; longest gap %.1f ms at %.2f s\n", changes, longest * 1000, longest_at);
    for (const auto& [at, gap] : long_gaps)
        std::printf("gap %.1f ms at %.2f s\n", gap * 1000, at);
    XCloseDisplay(display);
    return 0;
}
