#include "net_ssl/transfer_cut.h"

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <set>

namespace brindle {
namespace {

struct OpenSockets {
    std::mutex mutex;
    std::set<int> fds;
    std::atomic<bool> cut{false};
};

// Never destroyed: workers may still close sockets while statics go.
OpenSockets& open_sockets()
{
    static auto* sockets = new OpenSockets;
    return *sockets;
}

} // namespace

int open_transfer_socket(int family, int type, int protocol)
{
    OpenSockets& s = open_sockets();
    std::lock_guard g(s.mutex);
    if (s.cut.load()) {
        errno = ECANCELED;
        return -1;
    }
    const int fd = ::socket(family, type | SOCK_CLOEXEC, protocol);
    if (fd >= 0)
        s.fds.insert(fd);
    return fd;
}

void close_transfer_socket(int fd)
{
    OpenSockets& s = open_sockets();
    // Closed under the lock, so a cut never shuts down a number the system
    // has already handed to someone else.
    std::lock_guard g(s.mutex);
    s.fds.erase(fd);
    ::close(fd);
}

void cut_all_transfers()
{
    OpenSockets& s = open_sockets();
    std::lock_guard g(s.mutex);
    s.cut.store(true);
    for (const int fd : s.fds)
        ::shutdown(fd, SHUT_RDWR);
}

bool transfers_cut()
{
    return open_sockets().cut.load();
}

void _allow_transfers_again()
{
    open_sockets().cut.store(false);
}

} // namespace brindle
