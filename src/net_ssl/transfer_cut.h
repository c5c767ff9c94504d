#pragma once
// The sockets of every web request in flight, so that the program's close can
// cut them all at once: a transfer waiting on a server that does not answer
// otherwise notices its stop only at its next progress call, up to a second
// later. After the cut no new connection opens.
namespace brindle {

// The request's socket, opened and closed through these so it is known.
int open_transfer_socket(int family, int type, int protocol);
void close_transfer_socket(int fd);

// Shuts every known socket down (their transfers fail at once and are told
// as stopped) and refuses new ones from now on.
void cut_all_transfers();
bool transfers_cut();

// Test seam: connections open again after a cut.
void _allow_transfers_again();

} // namespace brindle
