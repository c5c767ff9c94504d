// Makes the test PKI and trusts its CA before any test touches the TLS context.
#include <gtest/gtest.h>

#include "support_net/trusted_test_pki.h"

namespace {
class PkiEnvironment : public ::testing::Environment {
public:
    void SetUp() override { brindle::testnet::trusted_test_pki(); }
};
[[maybe_unused]] auto* const g_env = ::testing::AddGlobalTestEnvironment(new PkiEnvironment);
} // namespace
