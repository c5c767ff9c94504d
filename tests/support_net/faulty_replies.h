#pragma once
// The ways a server fails a client, as replies of the test server: for tests
// that show each failure's cause and for the runners that serve a fault to
// the real program.
#include <string>
#include <vector>

#include "support_net/test_http_server.h"

namespace brindle::testnet {

struct ServerFault {
    std::string name; // "stall", "trickle", "cut", "garbage", "endless", "status"
    TestReply reply;
    std::string cause; // what the user is told

    // The stall and the trickle end only when the client's wait does: a test
    // gives those a short wait, and every other fault one that a slow or busy
    // machine never reaches, so that its own cause is the one told.
    bool outlasts_any_wait() const { return name == "stall" || name == "trickle"; }
};

// Every fault; the stall and the trickle outlast any client's wait.
const std::vector<ServerFault>& server_faults();
// The fault called `name`; nullptr when there is none.
const ServerFault* server_fault(const std::string& name);

} // namespace brindle::testnet
