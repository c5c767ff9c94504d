// Test-only: serves the fake cloud service on 127.0.0.1 until its standard
// input closes, so the real program can be driven against it by hand or by
// a script. Prints the service's address and the CA file to trust, as the
// two lines "BRINDLECAL_CLOUD_API=<url>" and "BRINDLECAL_CA_BUNDLE=<file>".
// Lines read meanwhile script the service: "delay <action> <ms>" holds the
// replies to an action, "device <account> <key> <name>" binds another
// machine to an account.
#include "brindle_cloud/fake_cloud_service.h"
#include "support_net/trusted_test_pki.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>

int main()
{
    const brindle::testnet::TestPki& pki = brindle::testnet::trusted_test_pki();
    brindle::test::FakeCloudService service;
    std::printf("BRINDLECAL_CLOUD_API=%s\nBRINDLECAL_CA_BUNDLE=%s\n", service.url().c_str(), pki.ca_cert.c_str());
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream words(line);
        std::string command, first, second, third;
        words >> command >> first >> second >> third;
        if (command == "delay")
            service.delay_replies(first, std::atoi(second.c_str()));
        else if (command == "device")
            service.add_device(first, second, third);
    }
    return 0;
}
