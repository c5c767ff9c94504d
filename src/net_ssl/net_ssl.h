#pragma once
// Entry points of the TLS module: the process-wide context and the lookup
// of the CA bundle file that ships with the program or that the user puts
// into the data folder.
#include <memory>
#include <string>
#include <vector>

#include "net_ssl/tls_context.h"

namespace brindle {

inline constexpr const char* BUNDLE_NAME = "cacert.pem";

// The process-wide TLS client context, built by _build on first use.
// A failure to create it propagates; the next call tries again.
const TlsContext& context();

// Path of the CA bundle to trust, or empty when none is found.
std::string ca_bundle();
// The lookup of ca_bundle over the given folders (environment first).
std::string ca_bundle_in(const std::vector<std::string>& dirs);

// Folders in which cacert.pem is looked for, in order, without duplicates.
std::vector<std::string> _app_dirs();
// The same rule applied to explicit launch paths (program path, executable,
// module file).
std::vector<std::string> _app_dirs_from(const std::vector<std::string>& paths);

// A new context with its trust store loaded from the environment, the
// bundle lookup and the system store.
std::unique_ptr<TlsContext> _build();

// What the process-wide context trusts, for troubleshooting.
TlsDiag diag();

} // namespace brindle
