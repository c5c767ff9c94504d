// Test-only: serves the fake Tickvault server on 127.0.0.1 until its
// standard input closes, so the real program's backtest can run against it
// by hand or by a script. Prints "TICKVAULT_HOST=127.0.0.1" and
// "TICKVAULT_PORT=<port>", the environment that points the program's
// remote data source at it.
#include "bt_core/tickvault_fake_server.h"

#include <cstdio>
#include <iostream>
#include <string>

int main()
{
    brindle::bt::test::FakeTickvault server;
    std::printf("TICKVAULT_HOST=127.0.0.1\nTICKVAULT_PORT=%d\n", server.port());
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line)) { }
    return 0;
}
