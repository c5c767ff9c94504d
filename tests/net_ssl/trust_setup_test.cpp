// How the trust store is assembled: bundle lookup, the environment switches,
// load errors and the report of diag.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include <openssl/pem.h>
#include <openssl/x509_vfy.h>

#include "net_ssl/net_error.h"
#include "net_ssl/net_ssl.h"
#include "net_ssl/opener.h"
#include "net_ssl/system_trust_store.h"
#include "support_net/scoped_env.h"
#include "support_net/test_http_server.h"
#include "support_net/trusted_test_pki.h"

namespace brindle {
namespace {

namespace fs = std::filesystem;
using testnet::ScopedEnv;
using testnet::trusted_test_pki;

void write_file(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string file_bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The test CA padded with text outside the PEM block to an exact size.
std::string ca_of_size(std::size_t size)
{
    std::string pem = file_bytes(trusted_test_pki().ca_cert);
    pem.insert(0, std::string(size - pem.size() - 1, '#') + "\n");
    return pem;
}

// Restores the system store path after a test that moves it.
struct SystemStoreOverride {
    explicit SystemStoreOverride(const std::string& path) { SystemTrustStore::set_path_override(path); }
    ~SystemStoreOverride() { SystemTrustStore::set_path_override({}); }
};

bool fetches(const TlsContext& ctx, const testnet::TestHttpServer& server)
{
    try {
        Opener(ctx).get(server.url("/"), {}, 10);
        return true;
    } catch (const TlsError&) {
        return false;
    }
}

TEST(CaBundleLookup, EnvironmentPathIsTrimmedAndTakenAtAnySize)
{
    const std::string ca = trusted_test_pki().ca_cert;
    ASSERT_LT(fs::file_size(ca), 4096u);
    ScopedEnv env("BRINDLECAL_CA_BUNDLE", "  \t" + ca + " \n");
    EXPECT_EQ(ca_bundle_in({}), ca);
}

TEST(CaBundleLookup, FoldersInOrderWithSizeRule)
{
    QTemporaryDir tmp;
    const fs::path root = tmp.path().toStdString();
    const fs::path data = root / "app" / "CData";
    const fs::path app = root / "app";
    const fs::path module = root / "module";
    fs::create_directories(module);
    ScopedEnv env("BRINDLECAL_CA_BUNDLE", (root / "missing.pem").string());
    const std::vector<std::string> dirs{data.string(), app.string(), module.string()};

    EXPECT_EQ(ca_bundle_in(dirs), "") << "no bundle anywhere";

    write_file(module / BUNDLE_NAME, ca_of_size(4097));
    EXPECT_EQ(ca_bundle_in(dirs), (module / BUNDLE_NAME).string());

    write_file(app / BUNDLE_NAME, ca_of_size(4096));
    EXPECT_EQ(ca_bundle_in(dirs), (module / BUNDLE_NAME).string()) << "exactly 4096 bytes is skipped";

    write_file(app / BUNDLE_NAME, ca_of_size(4097));
    EXPECT_EQ(ca_bundle_in(dirs), (app / BUNDLE_NAME).string());

    write_file(data / BUNDLE_NAME, ca_of_size(5000));
    EXPECT_EQ(ca_bundle_in(dirs), (data / BUNDLE_NAME).string()) << "the data folder copy wins";

    fs::create_directories(root / "dir-bundle" / BUNDLE_NAME);
    EXPECT_EQ(ca_bundle_in({(root / "dir-bundle").string()}), "") << "a folder is not a bundle";
}

TEST(AppDirs, DataFoldersFirstThenBasesWithoutDuplicates)
{
    QTemporaryDir tmp;
    const fs::path root = tmp.path().toStdString();
    fs::create_directories(root / "bin" / "CData");
    fs::create_directories(root / "lib");

    const auto dirs = _app_dirs_from({(root / "bin" / "prog").string(), (root / "bin" / "." / "prog").string(),
                                      (root / "lib" / "libprog.so").string(), ""});
    const std::vector<std::string> expected{(root / "bin" / "CData").string(), (root / "bin").string(),
                                            (root / "lib").string()};
    EXPECT_EQ(dirs, expected);
}

TEST(AppDirs, RelativeLaunchPathResolvesAgainstWorkingFolder)
{
    // A fresh working folder: other tests may leave a CData folder in the usual one.
    QTemporaryDir tmp;
    const fs::path previous = fs::current_path();
    fs::current_path(tmp.path().toStdString());
    const auto dirs = _app_dirs_from({"prog"});
    const std::string expected = fs::current_path().string();
    fs::current_path(previous);
    ASSERT_EQ(dirs.size(), 1u);
    EXPECT_EQ(dirs[0], expected);
}

TEST(AppDirs, ProcessFoldersIncludeTheExecutableFolder)
{
    const std::string exe_dir = fs::read_symlink("/proc/self/exe").parent_path().string();
    const auto dirs = _app_dirs();
    EXPECT_NE(std::find(dirs.begin(), dirs.end(), exe_dir), dirs.end());
}

struct SystemSwitchCase {
    const char* value; // nullptr = unset
    bool bundle_available;
    bool expect_system;
};

class SystemSwitch : public ::testing::TestWithParam<SystemSwitchCase> { };

TEST_P(SystemSwitch, SystemStoreIsLeftOutOnlyForZeroWithABundle)
{
    const SystemSwitchCase& c = GetParam();
    const std::string ca = trusted_test_pki().ca_cert;
    ScopedEnv bundle("BRINDLECAL_CA_BUNDLE", c.bundle_available ? ca : std::string("/nonexistent.pem"));
    ScopedEnv system("BRINDLECAL_CA_SYSTEM", c.value ? std::optional<std::string>(c.value) : std::nullopt);
    const TlsDiag d = _build()->diag();
    EXPECT_EQ(d.system_store, c.expect_system);
    EXPECT_EQ(d.bundle, c.bundle_available ? ca : "");
    EXPECT_EQ(d.error, "");
    EXPECT_EQ(d.verify_mode, "CERT_REQUIRED");
}

INSTANTIATE_TEST_SUITE_P(Values, SystemSwitch,
                         ::testing::Values(SystemSwitchCase{nullptr, true, true}, SystemSwitchCase{"0", true, false},
                                           SystemSwitchCase{"0", false, true}, SystemSwitchCase{"false", true, true},
                                           SystemSwitchCase{"00", true, true}, SystemSwitchCase{"", true, true},
                                           SystemSwitchCase{" 0", true, true}));

TEST(TrustStore, TrustFollowsWhatWasLoaded)
{
    testnet::TestHttpServer server(trusted_test_pki().valid.cert, trusted_test_pki().valid.key);
    {
        ScopedEnv system("BRINDLECAL_CA_SYSTEM", "0");
        EXPECT_TRUE(fetches(*_build(), server)) << "bundle only still trusts the test CA";
    }
    {
        ScopedEnv bundle("BRINDLECAL_CA_BUNDLE", std::nullopt);
        const auto system_only = _build();
        ASSERT_EQ(system_only->trust_info().bundle, "");
        EXPECT_FALSE(fetches(*system_only, server)) << "the system store does not know the test CA";
    }
}

TEST(TrustStore, CorruptBundleIsReportedAndSystemStoreLoadedAnyway)
{
    QTemporaryDir tmp;
    const std::string corrupt = (fs::path(tmp.path().toStdString()) / "cacert.pem").string();
    write_file(corrupt, std::string(5000, 'x'));
    ScopedEnv bundle("BRINDLECAL_CA_BUNDLE", corrupt);
    ScopedEnv system("BRINDLECAL_CA_SYSTEM", "0");

    const TlsDiag d = _build()->diag();
    EXPECT_EQ(d.error.rfind("load_bundle: SSLError(", 0), 0u) << d.error;
    EXPECT_EQ(d.bundle, "");
    EXPECT_TRUE(d.system_store);
}

TEST(TrustStore, BothLoadsFailingAccumulateAndTheContextStillBuilds)
{
    QTemporaryDir tmp;
    const std::string corrupt = (fs::path(tmp.path().toStdString()) / "bad.pem").string();
    write_file(corrupt, "not a certificate\n");
    ScopedEnv bundle("BRINDLECAL_CA_BUNDLE", corrupt);
    SystemStoreOverride system_store(corrupt);

    const auto ctx = _build();
    const TrustInfo& info = ctx->trust_info();
    EXPECT_EQ(info.error.rfind("load_bundle: ", 0), 0u);
    const auto system_part = info.error.find(" load_system: SSLError(");
    EXPECT_NE(system_part, std::string::npos) << info.error;
    EXPECT_FALSE(info.system);
    EXPECT_EQ(ctx->diag().error, info.error) << "no outer blanks to trim here";

    testnet::TestHttpServer server(trusted_test_pki().valid.cert, trusted_test_pki().valid.key);
    EXPECT_FALSE(fetches(*ctx, server)) << "a context without anchors verifies nothing";
}

TEST(TrustStore, OnlySystemFailureIsTrimmedInDiag)
{
    SystemStoreOverride system_store("/nonexistent/ca-certificates.crt");
    const auto ctx = _build();
    EXPECT_EQ(ctx->trust_info().error.rfind(" load_system: ", 0), 0u);
    EXPECT_EQ(ctx->diag().error.rfind("load_system: ", 0), 0u);
    EXPECT_EQ(ctx->diag().bundle, trusted_test_pki().ca_cert);
}

// Every root of the distribution's bundle, as read from it.
std::vector<X509*> bundle_roots()
{
    std::vector<X509*> roots;
    FILE* in = std::fopen(SystemTrustStore::bundle_path().c_str(), "r");
    if (!in)
        return roots;
    while (X509* cert = PEM_read_X509(in, nullptr, nullptr, nullptr))
        roots.push_back(cert);
    std::fclose(in);
    return roots;
}

bool store_verifies(X509_STORE* store, X509* cert)
{
    X509_STORE_CTX* check = X509_STORE_CTX_new();
    const bool ok = X509_STORE_CTX_init(check, store, cert, nullptr) == 1 && X509_verify_cert(check) == 1;
    X509_STORE_CTX_free(check);
    return ok;
}

TEST(TrustStore, SystemRootsAreReadFromTheHashedFolderOnlyWhenAChainNamesThem)
{
    if (SystemTrustStore::hashed_dir().empty())
        GTEST_SKIP() << "no hashed root folder on this system";
    ScopedEnv bundle("BRINDLECAL_CA_BUNDLE", std::nullopt);
    const auto ctx = _build();
    ASSERT_TRUE(ctx->trust_info().system) << ctx->trust_info().error;
    X509_STORE* store = ctx->trust_store();
    EXPECT_EQ(sk_X509_OBJECT_num(X509_STORE_get0_objects(store)), 0) << "nothing parsed up front";

    // Each root of the bundle gets the verdict it gets from the bundle read
    // whole (expired roots fail in both).
    std::unique_ptr<TlsContext> whole;
    {
        SystemStoreOverride read_as_file(SystemTrustStore::bundle_path());
        whole = _build();
    }
    const std::vector<X509*> roots = bundle_roots();
    ASSERT_GT(roots.size(), 10u);
    int trusted = 0, differing = 0;
    for (X509* root : roots) {
        const bool verdict = store_verifies(store, root);
        trusted += verdict ? 1 : 0;
        differing += verdict != store_verifies(whole->trust_store(), root) ? 1 : 0;
        X509_free(root);
    }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(trusted, int(roots.size()) / 2);

    FILE* in = std::fopen(trusted_test_pki().ca_cert.c_str(), "r");
    ASSERT_NE(in, nullptr);
    X509* stranger = PEM_read_X509(in, nullptr, nullptr, nullptr);
    std::fclose(in);
    ASSERT_NE(stranger, nullptr);
    EXPECT_FALSE(store_verifies(store, stranger)) << "a root outside the system store stays untrusted";
    X509_free(stranger);
}

TEST(TrustStore, AHashedFolderTrustsAServerThroughTheOpener)
{
    testnet::TestHttpServer server(trusted_test_pki().valid.cert, trusted_test_pki().valid.key);
    QTemporaryDir empty, hashed;
    FILE* in = std::fopen(trusted_test_pki().ca_cert.c_str(), "r");
    ASSERT_NE(in, nullptr);
    X509* ca = PEM_read_X509(in, nullptr, nullptr, nullptr);
    std::fclose(in);
    ASSERT_NE(ca, nullptr);
    char name[16];
    std::snprintf(name, sizeof name, "%08lx.0", X509_subject_name_hash(ca));
    X509_free(ca);
    write_file(fs::path(hashed.path().toStdString()) / name, file_bytes(trusted_test_pki().ca_cert));

    TlsContext with_ca, without;
    EXPECT_EQ(with_ca.add_ca_dir(hashed.path().toStdString()), "");
    EXPECT_EQ(without.add_ca_dir(empty.path().toStdString()), "");
    EXPECT_TRUE(fetches(with_ca, server));
    EXPECT_FALSE(fetches(without, server));
}

TEST(TrustStore, AnOverriddenSystemPathIsReadAsAFile)
{
    SystemStoreOverride system_store(trusted_test_pki().ca_cert);
    EXPECT_EQ(SystemTrustStore::hashed_dir(), "");
    ScopedEnv bundle("BRINDLECAL_CA_BUNDLE", std::nullopt);
    const auto ctx = _build();
    EXPECT_TRUE(ctx->trust_info().system);
    EXPECT_EQ(sk_X509_OBJECT_num(X509_STORE_get0_objects(ctx->trust_store())), 1);
}

TEST(ProcessContext, DiagReportsTheTrustOfThisProcess)
{
    const TlsDiag d = diag();
    EXPECT_EQ(d.bundle, trusted_test_pki().ca_cert);
    EXPECT_TRUE(d.system_store);
    EXPECT_EQ(d.error, "");
    EXPECT_EQ(d.verify_mode, "CERT_REQUIRED");
    EXPECT_EQ(&context(), &opener().tls());
}

// Run in a child process, where nothing has touched the TLS module yet.
TEST(FirstUse, ConcurrentFirstCallsOfOpenerBuildOneContext)
{
    if (qEnvironmentVariableIsEmpty("BRINDLE_FIRST_USE_CHILD"))
        GTEST_SKIP() << "runs inside FirstUse.ChildProcess";
    const Opener* seen[8] = {};
    const TlsContext* contexts[8] = {};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&, i] {
            seen[i] = &opener();
            contexts[i] = &context();
        });
    for (auto& t : threads)
        t.join();
    for (int i = 1; i < 8; ++i) {
        EXPECT_EQ(seen[i], seen[0]);
        EXPECT_EQ(contexts[i], contexts[0]);
    }
    EXPECT_EQ(&seen[0]->tls(), contexts[0]);
}

TEST(FirstUse, ChildProcess)
{
    if (!qEnvironmentVariableIsEmpty("BRINDLE_FIRST_USE_CHILD"))
        GTEST_SKIP();
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("BRINDLE_FIRST_USE_CHILD", "1");
    child.setProcessEnvironment(env);
    child.start(QString::fromStdString(fs::read_symlink("/proc/self/exe").string()),
                {"--gtest_filter=FirstUse.ConcurrentFirstCallsOfOpenerBuildOneContext"});
    ASSERT_TRUE(child.waitForFinished(60000)) << "first use hangs (lock taken twice?)";
    const QString out = QString::fromUtf8(child.readAllStandardOutput());
    EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.toStdString();
}

} // namespace
} // namespace brindle
