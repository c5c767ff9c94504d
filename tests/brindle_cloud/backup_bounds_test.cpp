// A backup is never accepted that could not be restored: an upload whose
// stored copy "sync_get" could not take back, or that holds a file its store
// would not read, is refused before anything is sent; a copy at the bound
// comes back byte for byte; a copy holding such a file writes nothing.
#include "cloud_fixture.h"
#include "fake_cloud_service.h"

#include "Calendar/core/data_file_bounds.h"
#include "Calendar/core/data_paths.h"
#include "brindle_cloud/account_ops.h"
#include "brindle_cloud/cloud_module.h"
#include "brindle_cloud/cloud_transfer.h"
#include "brindle_cloud/crypto_box.h"
#include "brindle_cloud/sync_bundle.h"
#include "cloud_api/cloud_api.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

#include <algorithm>

using namespace brindle;
using namespace brindle::cloud;
using brindle::test::FakeCloudService;
using brindle::test::read_bytes;
using brindle::test::write_bytes;

namespace {

qint64 padded_base64_length(qint64 bytes)
{
    return (bytes + 2) / 3 * 4;
}

// The stored payload of a tasks.json of `n` bytes, uploaded uncompressed:
// base64 of a Fernet token (URL-safe base64 of version, time, IV, the
// PKCS #7-padded ciphertext and the MAC) of the bundle's JSON text.
qint64 uncompressed_payload_length(qint64 n)
{
    const qint64 plain = qint64(sizeof(R"({"v": 1, "files": {"tasks.json": ")") - 1) + padded_base64_length(n) + 3;
    const qint64 fernet = 1 + 8 + 16 + (plain / 16 + 1) * 16 + 32;
    return padded_base64_length(padded_base64_length(fernet));
}

QByteArray seeded_random_bytes(qint64 n)
{
    QByteArray bytes(n, Qt::Uninitialized);
    QRandomGenerator generator(82);
    for (qint64 i = 0; i < n; ++i)
        bytes[i] = char(generator.generate() & 0xff);
    return bytes;
}

class BackupBoundsTest : public brindle::test::CloudFixture {
protected:
    static std::string error_of(const std::function<void()>& fn)
    {
        try {
            fn();
        } catch (const std::exception& e) {
            return e.what();
        }
        return "(no error)";
    }
    size_t puts() const
    {
        const auto actions = service_.actions();
        return size_t(std::count(actions.begin(), actions.end(), "sync_put"));
    }
    FakeCloudService service_;
};

TEST_F(BackupBoundsTest, ACopyAtTheRestoreBoundComesBackByteForByteAndOnePastIsRefused)
{
    register_member("alice", "password1");
    // Uncompressed, the stored length is a known function of the file's
    // length, so the copy can be put right at the bound.
    set_component_presence(true, true, false);
    const qint64 bound = qint64(cloud_api::SYNC_PAYLOAD_MAX_BYTES);
    qint64 n = bound / 3; // well below: base64, Fernet and base64 again grow it some 2.4 times
    while (uncompressed_payload_length(n + 1) <= bound)
        ++n;
    ASSERT_LE(n, kTaskFileMaxBytes);

    const QByteArray at_bound = seeded_random_bytes(n);
    write_bytes(tasks_file(), at_bound);
    EXPECT_EQ(cloud_upload("tasks", {tasks_file()}), n);
    const qint64 stored = qint64(service_.stored_payload("alice", "tasks").size());
    EXPECT_EQ(stored, uncompressed_payload_length(n));
    EXPECT_LE(stored, bound);
    EXPECT_GT(stored, bound - 32) << "one cipher block below the bound";

    write_bytes(tasks_file(), "[]");
    restore_component_presence();
    cloud_download("tasks", {tasks_file()});
    EXPECT_TRUE(read_bytes(tasks_file()) == at_bound) << "the copy at the bound restores byte for byte";

    // A file one byte longer makes a copy past the bound: refused, nothing sent.
    set_component_presence(true, true, false);
    ASSERT_GT(uncompressed_payload_length(n + 1), bound);
    write_bytes(tasks_file(), at_bound + 'x');
    const size_t puts_before = puts();
    const std::string refused = error_of([] { cloud_upload("tasks", {tasks_file()}); });
    EXPECT_EQ(refused,
              QStringLiteral("上传到云端失败：备份数据过大（加密后 32.1 MB，超过云端备份可取回的上限 32 MB），"
                             "上传后将无法下载恢复，本次未上传。")
                  .toStdString());
    EXPECT_EQ(puts(), puts_before);
    EXPECT_EQ(qint64(service_.stored_payload("alice", "tasks").size()), stored) << "the copy at the bound stays";
}

TEST_F(BackupBoundsTest, ACopyHoldingAFilePastItsStoreBoundIsNeitherStoredNorWritten)
{
    register_member("alice", "password1");
    // Blanks compress to next to nothing: only the store's own bound stands in the way.
    const QByteArray past = "[]" + QByteArray(kTaskFileMaxBytes - 1, ' ');
    write_bytes(tasks_file(), past);
    EXPECT_EQ(error_of([] { cloud_upload("tasks", {tasks_file()}); }),
              "上传到云端失败：tasks.json 有 16.1 MB，超过程序可读取的上限 16 MB，本次未上传。");
    EXPECT_EQ(puts(), 0u);

    // A copy stored by another client with such a file writes none of its files.
    SyncBundle bundle;
    bundle.add(QStringLiteral("config.json"), "{\"from\": \"cloud\"}");
    bundle.add(QStringLiteral("window_config.json"), "{}" + QByteArray(kSettingsFileMaxBytes, ' '));
    const QByteArray payload = cloud::crypto_box().encrypt(_cloud_compress(bundle.serialize())).toBase64();
    cloud_api::call("sync_put", Json{{"module", "settings"}, {"payload_b64", payload.toStdString()}});
    write_bytes(config_file(), "{\"local\": 1}");
    write_bytes(window_config_file(), "{\"local\": 2}");
    EXPECT_EQ(
        error_of([] {
            cloud_download("settings", {config_file(), window_config_file()});
        }),
        "从云端下载失败：云端备份中的 window_config.json 有 4.1 MB，超过程序可读取的上限 4 MB，本次未写入任何文件。");
    EXPECT_EQ(read_bytes(config_file()), QByteArray("{\"local\": 1}"));
    EXPECT_EQ(read_bytes(window_config_file()), QByteArray("{\"local\": 2}"));

    // Files within their bounds still go both ways.
    write_bytes(tasks_file(), "[{\"id\": 1}]");
    cloud_upload("tasks", {tasks_file()});
    write_bytes(tasks_file(), "[]");
    cloud_download("tasks", {tasks_file()});
    EXPECT_EQ(read_bytes(tasks_file()), QByteArray("[{\"id\": 1}]"));
}

} // namespace
