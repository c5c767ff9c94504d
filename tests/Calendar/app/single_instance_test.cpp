// The single-instance lock and the activation server, in-process: a private
// runtime folder per test keeps runs apart.
#include "Calendar/app/instance_activation.h"
#include "platform/activation_server.h"
#include "platform/single_instance.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <thread>

#include <sys/stat.h>

namespace brindle {
namespace {

class SingleInstance : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_runtime_ = qgetenv("XDG_RUNTIME_DIR");
        saved_suffix_ = qgetenv("BRINDLECAL_INSTANCE_SUFFIX");
        QFile::setPermissions(runtime_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", runtime_.path().toUtf8());
    }
    void TearDown() override
    {
        qputenv("XDG_RUNTIME_DIR", saved_runtime_);
        qputenv("BRINDLECAL_INSTANCE_SUFFIX", saved_suffix_);
    }
    QTemporaryDir runtime_;
    QByteArray saved_runtime_, saved_suffix_;
};

TEST_F(SingleInstance, SuffixIsTrimmedIntoBothNames)
{
    struct Row {
        const char* value;
        const char* key;
    };
    for (const Row& r : std::vector<Row>{{"", "BrindleCalendar-Unique-Instance-v1"},
                                         {"   ", "BrindleCalendar-Unique-Instance-v1"},
                                         {"  qa ", "BrindleCalendar-Unique-Instance-v1qa"}}) {
        SCOPED_TRACE(r.value);
        qputenv("BRINDLECAL_INSTANCE_SUFFIX", r.value);
        EXPECT_EQ(_single_instance_key(), QString(r.key));
        EXPECT_EQ(_single_instance_lock_path(_single_instance_key()), runtime_.filePath(QString(r.key) + ".lock"));
        EXPECT_EQ(_activation_server_name(_single_instance_key()), runtime_.filePath(r.key));
    }
    // A separator in the suffix stays inside the runtime folder.
    EXPECT_EQ(_single_instance_lock_path("x/../y"), runtime_.filePath("x_.._y.lock"));
}

TEST_F(SingleInstance, LockIsHeldOncePerKey)
{
    EXPECT_FALSE(_single_instance_already_running("lock-a"));
    EXPECT_TRUE(_single_instance_already_running("lock-a"));  // the holder is alive
    EXPECT_FALSE(_single_instance_already_running("lock-b")); // another suffix runs beside it
    EXPECT_TRUE(_single_instance_already_running("lock-b"));
}

TEST_F(SingleInstance, UnopenableLockCountsAsRunning)
{
    // A folder where the lock file should be: it cannot be opened (even as root).
    ASSERT_TRUE(QDir(runtime_.path()).mkdir("lock-c.lock"));
    EXPECT_TRUE(_single_instance_already_running("lock-c"));
}

TEST_F(SingleInstance, ActivationRequestReachesTheServer)
{
    QObject parent;
    ActivationServer* server = ActivationServer::_setup_activation_server(&parent, "act");
    ASSERT_NE(server, nullptr);
    // Any local user may connect.
    struct stat socket_file { };
    ASSERT_EQ(::stat(QFile::encodeName(server->server_name()).constData(), &socket_file), 0);
    EXPECT_TRUE(S_ISSOCK(socket_file.st_mode));
    EXPECT_EQ(socket_file.st_mode & 0777, 0777u);
    QSignalSpy spy(server, &ActivationServer::activationRequested);
    // A real client in its own thread, as a second process would be.
    std::thread client([] { _activate_existing_instance("act"); });
    EXPECT_TRUE(spy.wait(3000));
    client.join();
    EXPECT_EQ(spy.count(), 1);
}

TEST_F(SingleInstance, StaleSocketIsRemovedBeforeListening)
{
    // What a crashed run leaves: the socket's file with nobody listening.
    QFile stale(_activation_server_name("stale"));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    QObject parent;
    EXPECT_NE(ActivationServer::_setup_activation_server(&parent, "stale"), nullptr);
}

TEST_F(SingleInstance, SilentAndOtherClientsActivateAndAreDroppedWithoutBlocking)
{
    QObject parent;
    ActivationServer* server = ActivationServer::_setup_activation_server(&parent, "silent");
    ASSERT_NE(server, nullptr);
    QSignalSpy spy(server, &ActivationServer::activationRequested);

    QLocalSocket silent, other;
    silent.connectToServer(server->server_name());
    other.connectToServer(server->server_name());
    ASSERT_TRUE(silent.waitForConnected(1000));
    ASSERT_TRUE(other.waitForConnected(1000));
    other.write("HELLO");
    other.flush();
    ASSERT_TRUE(spy.wait(2000));
    // The silent client holds its connection; the server drops it after its
    // grace time without having waited for it.
    QTRY_COMPARE_WITH_TIMEOUT(silent.state(), QLocalSocket::UnconnectedState, 3000);
    QTRY_COMPARE_WITH_TIMEOUT(server->open_client_count(), 0, 3000);
}

TEST(InstanceActivation, RestoresAMinimisedWindow)
{
    QWidget w;
    w.show();
    w.showMinimized();
    ASSERT_TRUE(w.isMinimized());
    _on_activation_request(QPointer<QWidget>(&w));
    EXPECT_FALSE(w.isMinimized());
    EXPECT_TRUE(w.isVisible());
}

} // namespace
} // namespace brindle
