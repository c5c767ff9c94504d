#pragma once
// The test PKI of a test process, made once in a temporary folder. The first
// call also points BRINDLECAL_CA_BUNDLE at the test CA and keeps loopback
// requests away from any proxy, so it must run before the program's TLS
// context is first used (call it from a global test environment).
#include "support_net/test_certificates.h"

namespace brindle::testnet {

const TestPki& trusted_test_pki();

} // namespace brindle::testnet
