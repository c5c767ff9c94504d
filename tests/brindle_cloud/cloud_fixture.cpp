#include "cloud_fixture.h"

#include "Calendar/core/data_paths.h"
#include "brindle_cloud/cloud_module.h"
#include "brindle_cloud/cloud_token.h"
#include "brindle_cloud/crypto_box.h"
#include "brindle_cloud/key_seal.h"
#include "support_net/trusted_test_pki.h"

#include <QProcess>
#include <sys/stat.h>

namespace brindle::test {
namespace {

class PkiEnvironment : public ::testing::Environment {
public:
    void SetUp() override { brindle::testnet::trusted_test_pki(); }
};
[[maybe_unused]] auto* const g_env = ::testing::AddGlobalTestEnvironment(new PkiEnvironment);

} // namespace

void CloudFixture::SetUp()
{
    ASSERT_TRUE(user_home_.isValid());
    cloud::set_seal_master_key_path_override(master_key_path());
    cloud::restore_component_presence();
    cloud::reset_crypto_box();
    cloud::forget_token_state();
    cloud::load_cloud_module();
}

void CloudFixture::TearDown()
{
    cloud::reset_crypto_box();
    cloud::forget_token_state();
    cloud::restore_component_presence();
    cloud::set_seal_master_key_path_override(QString());
}

void CloudFixture::use_own_data_dir()
{
    set_data_dir_override(data_.path());
}

QString CloudFixture::master_key_path() const
{
    return user_home_.filePath(QStringLiteral("share/BrindleCalendar/seal.key"));
}

int CloudFixture::file_mode(const QString& path)
{
    struct stat st { };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return static_cast<int>(st.st_mode & 0777);
}

QByteArray run_python(const QString& script, const QStringList& args)
{
    QProcess process;
    process.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), script} + args);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        ADD_FAILURE() << "python failed: " << process.readAllStandardError().toStdString();
        return {};
    }
    return process.readAllStandardOutput();
}

} // namespace brindle::test
