// Makes the test PKI and trusts its CA before any test touches the TLS
// context, and points the data folder at a temporary one.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "Calendar/core/data_paths.h"
#include "support_net/trusted_test_pki.h"

namespace {
class BtCoreEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        brindle::testnet::trusted_test_pki();
        brindle::set_data_dir_override(data_.path());
    }

private:
    QTemporaryDir data_;
};
[[maybe_unused]] auto* const g_bt_env = ::testing::AddGlobalTestEnvironment(new BtCoreEnvironment);
} // namespace
