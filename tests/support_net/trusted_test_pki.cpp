#include "support_net/trusted_test_pki.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace brindle::testnet {

namespace {
std::string g_dir;

void remove_dir()
{
    std::error_code ec;
    std::filesystem::remove_all(g_dir, ec);
}
} // namespace

const TestPki& trusted_test_pki()
{
    static const TestPki pki = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "brindle-pki-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("cannot create the test PKI folder");
        g_dir = pattern;
        std::atexit(remove_dir);
        TestPki made = TestPki::create(g_dir);
        setenv("BRINDLECAL_CA_BUNDLE", made.ca_cert.c_str(), 1);
        unsetenv("BRINDLECAL_CA_SYSTEM");
        setenv("no_proxy", "127.0.0.1,localhost", 1);
        setenv("NO_PROXY", "127.0.0.1,localhost", 1);
        return made;
    }();
    return pki;
}

} // namespace brindle::testnet
