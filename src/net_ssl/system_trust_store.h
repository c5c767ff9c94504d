#pragma once
// The operating system's root certificate store, as a PEM bundle file.
#include <string>

namespace brindle {

class SystemTrustStore {
public:
    // The distribution's CA bundle (/etc/ssl/certs/ca-certificates.crt),
    // or the path set by set_path_override.
    static std::string bundle_path();
    // Points the system store at another file (tests); empty restores it.
    static void set_path_override(const std::string& path);
};

}  // namespace brindle
