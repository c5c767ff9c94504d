#include "brindle_cloud/cloud_module.h"
#include "brindle_cloud/installer_download.h"
#include "brindle_cloud/installer_store.h"
#include "cloud_fixture.h"
#include "support_net/scoped_env.h"
#include "support_net/test_http_server.h"
#include "support_net/trusted_test_pki.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>

#include <optional>

using namespace brindle;
using namespace brindle::cloud;
using brindle::testnet::ScopedEnv;
using brindle::testnet::TestHttpServer;
using brindle::testnet::TestReply;
using brindle::testnet::TestRequest;

namespace {

QByteArray random_payload(int size)
{
    QByteArray bytes(size, '\0');
    QRandomGenerator generator(7);
    for (char& b : bytes)
        b = static_cast<char>(generator.bounded(256));
    return bytes;
}

QString hex_sha256(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// What the files of one version look like after a download.
struct FileState {
    bool final_file = false;
    bool part = false;
    bool bad = false;
};

class InstallerDownloadTest : public test::CloudFixture {
protected:
    void SetUp() override
    {
        CloudFixture::SetUp();
        server_.emplace(testnet::trusted_test_pki().valid.cert, testnet::trusted_test_pki().valid.key);
    }
    void TearDown() override
    {
        server_.reset();
        CloudFixture::TearDown();
    }

    void serve(const QByteArray& body, bool chunked = false)
    {
        server_->set_handler([body, chunked](const TestRequest&) {
            TestReply reply;
            reply.body = body.toStdString();
            reply.chunked = chunked;
            reply.headers = {{"Content-Type", "application/octet-stream"}};
            return reply;
        });
    }
    static void write_bytes_in_updates(const QString& name, const QByteArray& bytes)
    {
        QDir().mkpath(auto_update_dir());
        test::write_bytes(QDir(auto_update_dir()).filePath(name), bytes);
    }
    QString url(const char* path = "/files/setup.exe") const { return QString::fromStdString(server_->url(path)); }
    QString installer(const QString& ver) const { return QDir(auto_update_dir()).filePath(installer_file_name(ver)); }
    FileState state_of(const QString& ver) const
    {
        const QString path = installer(ver);
        return {QFileInfo::exists(path), QFileInfo::exists(path + ".part"), QFileInfo::exists(path + ".part.bad")};
    }
    // The error text of a download that must fail.
    QString failure(const QString& address, const QString& ver, const Json& size, const QString& sha)
    {
        try {
            download_update(address, ver, size, sha);
        } catch (const std::exception& error) {
            return QString::fromUtf8(error.what());
        }
        ADD_FAILURE() << "the download was accepted";
        return {};
    }

    std::optional<TestHttpServer> server_;
};

TEST_F(InstallerDownloadTest, AGoodInstallerGetsItsFinalNameAndTheDigestOfSha256sum)
{
    const QByteArray body = random_payload(700 * 1024); // three 256 KiB reads
    serve(body);
    const QString sha = QStringLiteral("  ") + hex_sha256(body).toUpper() + QStringLiteral(" ");
    const QString path = download_update(url(), QStringLiteral("1.0.3"), Json(body.size()), sha);

    EXPECT_EQ(path, installer(QStringLiteral("1.0.3")));
    EXPECT_EQ(test::read_bytes(path), body);
    const FileState files = state_of(QStringLiteral("1.0.3"));
    EXPECT_FALSE(files.part);
    EXPECT_FALSE(files.bad);
    EXPECT_EQ(file_mode(path), 0700) << "private, executable by its owner only";

    QProcess sum;
    sum.start(QStringLiteral("sha256sum"), {path});
    ASSERT_TRUE(sum.waitForFinished(30000));
    EXPECT_EQ(QString::fromLatin1(sum.readAllStandardOutput()).section(u' ', 0, 0), hex_sha256(body));

    const std::vector<TestRequest> requests = server_->requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].header("User-Agent"), "KorvaneCalendar/1.0.2");
    EXPECT_EQ(requests[0].header("Cache-Control"), "no-cache");
}

TEST_F(InstallerDownloadTest, SizeTextEmptyVersionAndAnExistingInstaller)
{
    const QByteArray body = random_payload(1000);
    serve(body);
    write_bytes_in_updates(QStringLiteral("installer-vnew.exe"), "old installer");
    const QString path = download_update(url(), QString(), Json(" 1000 "), hex_sha256(body));
    EXPECT_EQ(QFileInfo(path).fileName(), QStringLiteral("installer-vnew.exe"));
    EXPECT_EQ(test::read_bytes(path), body) << "the older file is replaced";

    // Without a size, nothing but the digest is checked.
    EXPECT_EQ(test::read_bytes(download_update(url(), QStringLiteral("1.0.4"), Json(0), hex_sha256(body))), body);
}

TEST_F(InstallerDownloadTest, RefusalsComeBeforeAnyFolderOrConnection)
{
    const QByteArray body = random_payload(100);
    serve(body);
    struct Case {
        QString address;
        QString ver;
        QString sha;
        QString error;
    };
    const QString ftp = QStringLiteral("ftp://127.0.0.1/setup.exe");
    const Case cases[] = {
        {ftp, QStringLiteral("1.0.3"), hex_sha256(body), QStringLiteral("更新地址非法：'ftp://127.0.0.1/setup.exe'")},
        {QString(), QStringLiteral("1.0.3"), hex_sha256(body), QStringLiteral("更新地址非法：''")},
        {url(), QStringLiteral("1.0/../3"), hex_sha256(body), QStringLiteral("更新版本号非法：'1.0/../3'")},
        {url(), QStringLiteral("1.0\\3"), hex_sha256(body), QStringLiteral("更新版本号非法：'1.0\\\\3'")},
        {url(), QStringLiteral("1.0.3"), QStringLiteral("   "),
         QStringLiteral("服务器未提供更新包的 SHA-256 校验值，拒绝下载")},
    };
    for (const Case& c : cases) {
        try {
            download_update(c.address, c.ver, Json(100), c.sha);
            ADD_FAILURE() << "accepted " << c.address.toStdString();
        } catch (const std::invalid_argument& error) {
            EXPECT_EQ(QString::fromUtf8(error.what()), c.error);
        }
    }
    EXPECT_EQ(server_->request_count(), 0);
    EXPECT_FALSE(QFileInfo::exists(auto_update_dir()));
}

TEST_F(InstallerDownloadTest, FailedChecksLeaveTheirFileState)
{
    const QByteArray body = random_payload(999);
    const QString sha = hex_sha256(body);
    struct Case {
        const char* name;
        bool chunked;
        Json size;
        QString sha;
        QString error;
        FileState files;
        qint64 kept_bytes; // size of the .part or .part.bad left, -1 not checked
    };
    const QString wrong = QString(64, u'a');
    const Case cases[] = {
        {"short body",
         false,
         Json(1000),
         sha,
         QStringLiteral("更新包大小不符：999 != 1000"),
         {false, false, true},
         999},
        {"size as text",
         false,
         Json("1000"),
         sha,
         QStringLiteral("更新包大小不符：999 != 1000"),
         {false, false, true},
         999},
        {"wrong digest",
         false,
         Json(999),
         wrong,
         QStringLiteral("更新包校验失败：sha256 %1 != aaaaaaaaaaaaaaaa").arg(sha.left(16)),
         {false, false, true},
         999},
        {"declared too large",
         false,
         Json(500),
         sha,
         QStringLiteral("更新包大小不符：999 != 500"),
         {false, false, true},
         0},
        {"streamed too large", true, Json(500), sha, QStringLiteral("更新包大小不符："), {false, false, true}, -1},
        {"unreadable size",
         false,
         Json("about 1 kB"),
         sha,
         QStringLiteral("更新包大小无法识别：about 1 kB"),
         {false, true, false},
         999},
    };
    int n = 0;
    for (const Case& c : cases) {
        serve(body, c.chunked);
        const QString ver = QStringLiteral("2.0.%1").arg(++n);
        EXPECT_TRUE(failure(url(), ver, c.size, c.sha).startsWith(c.error)) << c.name;
        const FileState files = state_of(ver);
        EXPECT_EQ(files.final_file, c.files.final_file) << c.name;
        EXPECT_EQ(files.part, c.files.part) << c.name;
        EXPECT_EQ(files.bad, c.files.bad) << c.name;
        const QString kept = installer(ver) + (c.files.bad ? ".part.bad" : ".part");
        if (c.kept_bytes >= 0)
            EXPECT_EQ(QFileInfo(kept).size(), c.kept_bytes) << c.name;
        EXPECT_EQ(file_mode(kept), 0600) << c.name;
    }
}

TEST_F(InstallerDownloadTest, WithoutASizeTheCapStopsAnEndlessBody)
{
    ScopedEnv cap("BRINDLECAL_UPDATE_MAX_BYTES", std::string("4096"));
    const QByteArray body = random_payload(20000);
    for (const bool chunked : {true, false}) {
        serve(body, chunked);
        const QString ver = chunked ? QStringLiteral("3.0.1") : QStringLiteral("3.0.2");
        EXPECT_EQ(failure(url(), ver, Json(), hex_sha256(body)),
                  QStringLiteral("更新包超过 4096 字节的上限，已停止下载"));
        EXPECT_TRUE(state_of(ver).bad);
        EXPECT_FALSE(state_of(ver).part);
        EXPECT_LE(QFileInfo(installer(ver) + ".part.bad").size(), 4096);
    }
}

TEST_F(InstallerDownloadTest, TransferFailures)
{
    const QByteArray body = random_payload(5000);
    // A redirect is followed.
    server_->set_handler([body](const TestRequest& request) {
        if (request.target == "/moved") {
            TestReply reply = TestReply::text("", 302, "Found");
            reply.headers.emplace_back("Location", "/files/setup.exe");
            return reply;
        }
        TestReply reply;
        reply.body = body.toStdString();
        return reply;
    });
    EXPECT_EQ(test::read_bytes(download_update(url("/moved"), QStringLiteral("4.0.1"), Json(5000), hex_sha256(body))),
              body);

    // An error status opens no file, and an older .part stays as it was.
    write_bytes_in_updates(installer_file_name(QStringLiteral("4.0.2")) + ".part", "older part");
    server_->set_handler([](const TestRequest&) { return TestReply::text("gone", 404, "Not Found"); });
    EXPECT_EQ(failure(url(), QStringLiteral("4.0.2"), Json(5000), hex_sha256(body)), QStringLiteral("服务器返回 404"));
    EXPECT_EQ(test::read_bytes(installer(QStringLiteral("4.0.2")) + ".part"), QByteArray("older part"));

    // A dropped connection, after whole 256 KiB reads were written, leaves
    // no partial file.
    const QByteArray large = random_payload(600 * 1024);
    server_->set_handler([large](const TestRequest&) {
        TestReply reply;
        reply.body = large.left(400 * 1024).toStdString();
        reply.action = TestReply::Action::truncate_body;
        return reply;
    });
    EXPECT_EQ(failure(url(), QStringLiteral("4.0.3"), Json(large.size()), hex_sha256(large)),
              QStringLiteral("连接中断，未收到完整回复"));
    const FileState files = state_of(QStringLiteral("4.0.3"));
    EXPECT_FALSE(files.part);
    EXPECT_FALSE(files.bad);
    EXPECT_FALSE(files.final_file);

    // Nobody listening: no file at all.
    const int port = server_->port();
    server_.reset();
    const QString refused = QStringLiteral("https://127.0.0.1:%1/files/setup.exe").arg(port);
    EXPECT_EQ(failure(refused, QStringLiteral("4.0.4"), Json(5000), hex_sha256(body)),
              QStringLiteral("无法连接服务器（连接被拒绝）"));
    EXPECT_EQ(state_of(QStringLiteral("4.0.4")).part, false);
}

// A server that sends its headers and then nothing: the wait ends as a
// time-out in the user's words, and the empty file begun for the body goes.
TEST_F(InstallerDownloadTest, AStalledBodyTimesOutInChineseAndLeavesNoFile)
{
    const QByteArray body = random_payload(1000);
    server_->set_handler([body](const TestRequest&) {
        TestReply reply;
        reply.body = body.toStdString();
        reply.trickle_ms = 4000;
        return reply;
    });
    UpdateDownloadLimits limits;
    limits.timeout_seconds = 1;
    QString error;
    try {
        download_update(url(), QStringLiteral("4.1.0"), Json(body.size()), hex_sha256(body), {}, limits);
        ADD_FAILURE() << "the download was accepted";
    } catch (const UpdateDownloadError& failed) {
        error = QString::fromUtf8(failed.what());
    }
    EXPECT_EQ(error, QStringLiteral("连接服务器超时"));
    const FileState files = state_of(QStringLiteral("4.1.0"));
    EXPECT_FALSE(files.part);
    EXPECT_FALSE(files.bad);
    EXPECT_FALSE(files.final_file);
}

TEST_F(InstallerDownloadTest, AnInstallerStartedAfterDownloadRuns)
{
    const QString marker = data_file(QStringLiteral("installer-ran"));
    const QByteArray script = "#!/bin/sh\necho \"$#\" > '" + marker.toUtf8() + "'\n";
    serve(script);
    const QString path = download_update(url(), QStringLiteral("1.0.3"), Json(script.size()), hex_sha256(script));
    ASSERT_TRUE(install_downloaded_update(path));
    EXPECT_TRUE(QTest::qWaitFor([&] { return test::read_bytes(marker) == "0\n"; }, 10000))
        << "started with no arguments";

    EXPECT_FALSE(install_downloaded_update(data_file(QStringLiteral("missing.exe"))));
    write_bytes_in_updates(QStringLiteral("installer-v1.0.5.sh"), script);
    EXPECT_FALSE(install_downloaded_update(QDir(auto_update_dir()).filePath(QStringLiteral("installer-v1.0.5.sh"))));
    EXPECT_FALSE(install_downloaded_update(QString()));
}

TEST_F(InstallerDownloadTest, DownloadedUpdateFindsTheHighestNewerInstaller)
{
    EXPECT_TRUE(downloaded_update().isEmpty()) << "no updates folder";
    write_bytes_in_updates(QStringLiteral("installer-v1.0.2.exe"), "x");
    EXPECT_TRUE(downloaded_update().isEmpty()) << "the running version is not newer";
    EXPECT_EQ(downloaded_update(QStringLiteral("1.0.2")), installer(QStringLiteral("1.0.2")))
        << "an exact version is not compared with the running one";

    for (const char* name : {"installer-v1.0.3.exe", "installer-v1.0.10.exe", "installer-v1.0.11.exe.part",
                             "installer-v1.0.12.exe.part.bad", "INSTALLER-V1.0.13.EXE", "installer-v1.0.14.zip"})
        write_bytes_in_updates(QString::fromLatin1(name), "x");
    EXPECT_EQ(downloaded_update(), installer(QStringLiteral("1.0.10")));

    write_bytes_in_updates(QStringLiteral("old-installer-v1.0.20.exe"), "x");
    EXPECT_EQ(QFileInfo(downloaded_update()).fileName(), QStringLiteral("old-installer-v1.0.20.exe"));

    EXPECT_EQ(downloaded_update(QStringLiteral("1.0.3")), installer(QStringLiteral("1.0.3")));
    EXPECT_TRUE(downloaded_update(QStringLiteral("1.0.4")).isEmpty());
    EXPECT_TRUE(downloaded_update(QStringLiteral("../updates/installer-v1.0.3")).isEmpty());
    EXPECT_EQ(installer_version_of(QStringLiteral("x-installer-v1.2.exe")), QStringLiteral("1.2"));
    EXPECT_TRUE(installer_version_of(QStringLiteral("installer-v1.2.exe.part")).isEmpty());
}

} // namespace
