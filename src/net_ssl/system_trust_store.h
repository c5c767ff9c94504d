#pragma once
// The operating system's root certificate store: a PEM bundle file, and the
// distribution's folder of the same roots named by subject hash.
#include <string>

namespace brindle {

class SystemTrustStore {
public:
    // The distribution's CA bundle (/etc/ssl/certs/ca-certificates.crt),
    // or the path set by set_path_override.
    static std::string bundle_path();
    // Points the system store at another file (tests); empty restores it.
    static void set_path_override(const std::string& path);
    // The folder beside the distribution's bundle when it holds roots named
    // by subject hash (/etc/ssl/certs, kept with the bundle by
    // update-ca-certificates); empty while the path is overridden or when it
    // holds none. A store that looks roots up there reads only the ones a
    // server's chain names, instead of parsing all of them (about 1 MB) and
    // keeping them for the life of the process.
    static std::string hashed_dir();
};

} // namespace brindle
