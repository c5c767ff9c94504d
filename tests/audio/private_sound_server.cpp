#include "audio/private_sound_server.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

#include <cstring>

namespace brindle::test {

namespace {

constexpr const char* kSink = "brindle_test";
constexpr int kStartWithinMs = 10000;
constexpr int kTailWithinMs = 4000;

} // namespace

bool PrivateSoundServer::installed()
{
    return !QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty()
        && !QStandardPaths::findExecutable(QStringLiteral("parec")).isEmpty()
        && !QStandardPaths::findExecutable(QStringLiteral("pactl")).isEmpty();
}

PrivateSoundServer::PrivateSoundServer()
    : dir_(QDir::tempPath() + QStringLiteral("/brsnd-XXXXXX")) // a socket path must stay short
{
    if (!installed()) {
        failure_ = QStringLiteral("pulseaudio, pactl or parec is not installed");
        return;
    }
    QDir(dir_.path()).mkpath(QStringLiteral("home"));
    QDir(dir_.path()).mkpath(QStringLiteral("runtime"));
    QFile::setPermissions(dir_.filePath(QStringLiteral("runtime")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    socket_ = dir_.filePath(QStringLiteral("native"));
    qputenv("PULSE_SERVER", ("unix:" + socket_).toLocal8Bit());
}

bool PrivateSoundServer::start()
{
    if (running_ || socket_.isEmpty())
        return running_;
    server_.setProcessEnvironment(environment());
    server_.setProcessChannelMode(QProcess::MergedChannels);
    server_.setStandardOutputFile(dir_.filePath(QStringLiteral("server.log")));
    server_.start(QStringLiteral("pulseaudio"),
                  {QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--use-pid-file=no"),
                   QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--disable-shm=yes"),
                   QStringLiteral("--log-target=stderr"), QStringLiteral("-L"),
                   QStringLiteral("module-null-sink sink_name=%1").arg(QLatin1String(kSink)), QStringLiteral("-L"),
                   QStringLiteral("module-native-protocol-unix auth-anonymous=1 socket=%1").arg(socket_)});
    if (!server_.waitForStarted()) {
        failure_ = QStringLiteral("pulseaudio did not start: ") + server_.errorString();
        return false;
    }
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < kStartWithinMs && server_.state() == QProcess::Running) {
        if (answers()) {
            running_ = true;
            return true;
        }
        QThread::msleep(100);
    }
    QFile log(dir_.filePath(QStringLiteral("server.log")));
    log.open(QIODevice::ReadOnly);
    failure_ = QStringLiteral("pulseaudio does not answer: ") + QString::fromLocal8Bit(log.readAll().right(2000));
    return false;
}

PrivateSoundServer::~PrivateSoundServer()
{
    for (QProcess* process : {&recorder_, &server_}) {
        if (process->state() == QProcess::NotRunning)
            continue;
        process->terminate();
        if (!process->waitForFinished(3000)) {
            process->kill();
            process->waitForFinished(3000);
        }
    }
}

QProcessEnvironment PrivateSoundServer::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), dir_.filePath(QStringLiteral("home")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir_.filePath(QStringLiteral("runtime")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir_.filePath(QStringLiteral("home")));
    env.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:") + socket_);
    env.remove(QStringLiteral("PULSE_SINK"));
    return env;
}

bool PrivateSoundServer::answers() const
{
    QProcess info;
    info.setProcessEnvironment(environment());
    info.start(QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sinks")});
    return info.waitForFinished(3000) && info.exitCode() == 0 && info.readAllStandardOutput().contains(kSink);
}

void PrivateSoundServer::start_recording()
{
    recorder_.setProcessEnvironment(environment());
    // A file, not a pipe: a pipe would fill while the test waits without
    // reading it, and the recorder would drop sound.
    recorder_.setStandardOutputFile(dir_.filePath(QStringLiteral("recording.raw")), QIODevice::Truncate);
    recorder_.start(QStringLiteral("parec"),
                    {QStringLiteral("--device=%1.monitor").arg(QLatin1String(kSink)), QStringLiteral("--raw"),
                     QStringLiteral("--format=s16le"), QStringLiteral("--channels=1"),
                     QStringLiteral("--rate=%1").arg(kRate), QStringLiteral("--latency-msec=20")});
    recorder_.waitForStarted();
    recording_.start();
}

namespace {

std::vector<qint16> samples_of(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    const QByteArray bytes = file.readAll();
    std::vector<qint16> samples(bytes.size() / 2);
    if (!samples.empty()) // a recording not yet written has no bytes to copy
        std::memcpy(samples.data(), bytes.constData(), samples.size() * 2);
    return samples;
}

} // namespace

std::vector<qint16> PrivateSoundServer::recorded() const
{
    return samples_of(dir_.filePath(QStringLiteral("recording.raw")));
}

std::vector<qint16> PrivateSoundServer::stop_recording()
{
    // The null sink hands its monitor what it rendered up to two seconds
    // late: wait until the file covers the time recorded so far.
    const qint64 wanted = (recording_.elapsed() - 250) * kRate / 1000 * 2;
    const QString path = dir_.filePath(QStringLiteral("recording.raw"));
    QElapsedTimer tail;
    tail.start();
    while (QFileInfo(path).size() < wanted && tail.elapsed() < kTailWithinMs)
        QThread::msleep(50);
    recorder_.terminate();
    recorder_.waitForFinished(3000);
    return samples_of(path);
}

} // namespace brindle::test
