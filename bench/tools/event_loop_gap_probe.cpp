// The longest stretch a real window's GUI thread does not turn its event
// loop, watched from outside the program: every 2 ms the probe sends the
// window a _NET_WM_PING, which Qt answers from its GUI thread by echoing the
// message to the root window. A ping answered late waited for the GUI
// thread; the longest wait is the longest stretch, to within the ping step.
// A modal dialog's own event loop answers pings, so only real blocking shows.
//
// Prints the longest wait and every stretch over the threshold with its
// start as wall-clock seconds (so a driver script's log of clicks in the
// same clock names the click that caused it).
//
// Usage: event_loop_gap_probe window-id seconds [threshold-ms]
// Built with the benchmarks (`make bench`, target event_loop_gap_probe).
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <unordered_map>

namespace {

double wall_seconds()
{
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

double steady_seconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

struct Stretch {
    double started_wall = 0.0;
    double longest = 0.0;
    bool open = false;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s window-id seconds [threshold-ms]\n", argv[0]);
        return 2;
    }
    const Window target = Window(std::strtoul(argv[1], nullptr, 0));
    const double run_for = std::atof(argv[2]);
    const double threshold = (argc > 3 ? std::atof(argv[3]) : 50.0) / 1000.0;
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return 1;
    const Window root = DefaultRootWindow(display);
    XSelectInput(display, root, StructureNotifyMask | SubstructureNotifyMask);
    const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    const Atom ping = XInternAtom(display, "_NET_WM_PING", False);

    // Sequence number -> (steady, wall) send time.
    std::unordered_map<unsigned long, std::pair<double, double>> sent;
    unsigned long next_seq = 1;
    unsigned long answered = 0;
    double longest = 0.0;
    double longest_at = 0.0;
    Stretch stretch;
    const double t0 = steady_seconds();
    double next_send = t0;
    const auto close_stretch = [&] {
        if (stretch.open)
            std::printf("stretch %.1f ms at %.3f\n", stretch.longest * 1000, stretch.started_wall);
        stretch = Stretch{};
    };
    while (steady_seconds() - t0 < run_for) {
        const double now = steady_seconds();
        if (now >= next_send) {
            XEvent ev{};
            ev.xclient.type = ClientMessage;
            ev.xclient.window = target;
            ev.xclient.message_type = protocols;
            ev.xclient.format = 32;
            ev.xclient.data.l[0] = long(ping);
            ev.xclient.data.l[1] = long(next_seq);
            ev.xclient.data.l[2] = long(target);
            XSendEvent(display, target, False, NoEventMask, &ev);
            XFlush(display);
            sent[next_seq++] = {now, wall_seconds()};
            next_send = now + 0.002;
        }
        while (XPending(display) > 0) {
            XEvent ev;
            XNextEvent(display, &ev);
            if (ev.type != ClientMessage || ev.xclient.message_type != protocols || Atom(ev.xclient.data.l[0]) != ping)
                continue;
            const auto it = sent.find(static_cast<unsigned long>(ev.xclient.data.l[1]));
            if (it == sent.end())
                continue;
            const double wait = steady_seconds() - it->second.first;
            ++answered;
            if (wait > longest) {
                longest = wait;
                longest_at = it->second.second;
            }
            if (wait > threshold) {
                if (!stretch.open)
                    stretch = Stretch{it->second.second, wait, true};
                else if (wait > stretch.longest)
                    stretch.longest = wait;
            } else {
                close_stretch();
            }
            sent.erase(it);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    close_stretch();
    std::printf("pings answered: %lu of %lu; longest wait %.1f ms at %.3f\n", answered, next_seq - 1, longest * 1000,
                longest_at);
    XCloseDisplay(display);
    return answered > 0 ? 0 : 3;
}
