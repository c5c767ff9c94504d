#pragma once
// A PulseAudio server of the test's own: no configuration of the machine's,
// one null sink, a socket in a private folder, and this process pointed at
// it (PULSE_SERVER) before Qt Multimedia first looks for a server. What the
// sink plays is recorded from its monitor as 16-bit mono samples.
//
// One per process: Qt connects to a server once per process. Tests skip when
// pulseaudio or parec is not installed (the set-up script installs both).
#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <vector>

namespace brindle::test {

class PrivateSoundServer {
public:
    static constexpr int kRate = 16000;

    // Points this process at the server's socket; start() starts it.
    PrivateSoundServer();
    ~PrivateSoundServer();
    PrivateSoundServer(const PrivateSoundServer&) = delete;
    PrivateSoundServer& operator=(const PrivateSoundServer&) = delete;

    static bool installed();
    // Starts the server unless it runs; true when it answers.
    bool start();
    bool running() const { return running_; }
    // Why the server is not running.
    const QString& failure() const { return failure_; }

    // Records the sink's monitor from now until stop_recording().
    void start_recording();
    // What the recording holds so far; it goes on.
    std::vector<qint16> recorded() const;
    std::vector<qint16> stop_recording();

private:
    QProcessEnvironment environment() const;
    bool answers() const;

    QTemporaryDir dir_;
    QString socket_;
    QProcess server_;
    QProcess recorder_;
    QElapsedTimer recording_;
    bool running_ = false;
    QString failure_;
};

} // namespace brindle::test
