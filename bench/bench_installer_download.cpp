// A 200 MB installer downloaded, written and verified over loopback HTTPS
// against hashing the same bytes from a local file (read in the same 256 KiB
// pieces) in the same run. The server runs in a child process, so the peak
// memory reported is the download's own: the installer is streamed, never
// held whole. Prints both times, their ratio and the peak memory growth.
#include <benchmark/benchmark.h>
#include "seconds_reporter.h"

#include "brindle_cloud/installer_download.h"
#include "brindle_cloud/sha256_stream.h"
#include "support_net/test_http_server.h"
#include "support_net/trusted_test_pki.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr qint64 kInstallerBytes = 200LL * 1000 * 1000;
constexpr std::size_t kReadBytes = 262144;

struct Fixture {
    QString folder;
    QString payload_path;
    QString sha256;
    int port = 0;
    int server_quit_fd = -1; // closing it ends the server process
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

// Resident-memory figures of this process from /proc, in KiB.
long status_kib(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(status, line)) {
        if (line.rfind(key, 0) == 0)
            return std::strtol(line.c_str() + key.size(), nullptr, 10);
    }
    return -1;
}

void reset_peak_memory()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

QString hash_file(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        std::abort();
    brindle::cloud::Sha256Stream hash;
    std::string buffer(kReadBytes, '\0');
    qint64 n = 0;
    while ((n = file.read(buffer.data(), static_cast<qint64>(buffer.size()))) > 0)
        hash.update(buffer.data(), static_cast<std::size_t>(n));
    return QString::fromLatin1(hash.hex_digest());
}

void write_payload(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        std::abort();
    QRandomGenerator generator(2026);
    std::string block(1 << 20, '\0');
    for (qint64 written = 0; written < kInstallerBytes; written += static_cast<qint64>(block.size())) {
        generator.fillRange(reinterpret_cast<quint32*>(block.data()), block.size() / sizeof(quint32));
        file.write(block.data(), static_cast<qint64>(std::min<qint64>(block.size(), kInstallerBytes - written)));
    }
}

// Serves the payload from a child process until the parent closes the pipe;
// returns the port.
int start_server_process(const QString& payload_path, int* quit_fd)
{
    int port_pipe[2];
    int quit_pipe[2];
    if (pipe(port_pipe) != 0 || pipe(quit_pipe) != 0)
        std::abort();
    const pid_t child = fork();
    if (child == 0) {
        close(port_pipe[0]);
        close(quit_pipe[1]);
        QFile file(payload_path);
        file.open(QIODevice::ReadOnly);
        const std::string body = file.readAll().toStdString();
        brindle::testnet::TestHttpServer server(brindle::testnet::trusted_test_pki().valid.cert,
                                                brindle::testnet::trusted_test_pki().valid.key);
        server.set_handler([&body](const brindle::testnet::TestRequest&) {
            brindle::testnet::TestReply reply;
            reply.body = body;
            return reply;
        });
        const int port = server.port();
        if (write(port_pipe[1], &port, sizeof port) != sizeof port)
            _exit(1);
        char c;
        while (read(quit_pipe[0], &c, 1) > 0) { }
        server.stop();
        _exit(0);
    }
    close(port_pipe[1]);
    close(quit_pipe[0]);
    *quit_fd = quit_pipe[1];
    int port = 0;
    if (read(port_pipe[0], &port, sizeof port) != sizeof port)
        std::abort();
    return port;
}

void BM_HashLocalFile200MB(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(hash_file(fixture().payload_path));
    state.SetBytesProcessed(state.iterations() * kInstallerBytes);
}

void BM_DownloadInstaller200MB(benchmark::State& state)
{
    const Fixture& f = fixture();
    const QString url = QStringLiteral("https://127.0.0.1:%1/installer.exe").arg(f.port);
    const QString dest = QDir(f.folder).filePath(QStringLiteral("updates"));
    long peak_growth_kib = 0;
    for (auto _ : state) {
        const long before = status_kib("VmRSS");
        reset_peak_memory();
        benchmark::DoNotOptimize(brindle::cloud::download_update(url, QStringLiteral("9.9.9"),
                                                                 brindle::Json(kInstallerBytes), f.sha256, dest));
        peak_growth_kib = std::max(peak_growth_kib, status_kib("VmHWM") - before);
    }
    state.SetBytesProcessed(state.iterations() * kInstallerBytes);
    state.counters["peak_rss_growth_MiB"] = static_cast<double>(peak_growth_kib) / 1024.0;
}

BENCHMARK(BM_HashLocalFile200MB)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DownloadInstaller200MB)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    brindle::testnet::trusted_test_pki(); // before any thread: the server is forked off
    QTemporaryDir folder;
    Fixture& f = fixture();
    f.folder = folder.path();
    f.payload_path = folder.filePath(QStringLiteral("payload.bin"));
    write_payload(f.payload_path);
    f.sha256 = hash_file(f.payload_path);
    f.port = start_server_process(f.payload_path, &f.server_quit_fd);

    benchmark::Initialize(&argc, argv);
    SecondsReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double hash = reporter.seconds_["BM_HashLocalFile200MB"];
    const double download = reporter.seconds_["BM_DownloadInstaller200MB"];
    if (hash > 0 && download > 0)
        std::printf("200 MB installer: loopback download+verify %.0f ms, local-file hash %.0f ms, ratio %.2fx\n",
                    download * 1000, hash * 1000, download / hash);
    benchmark::Shutdown();
    close(f.server_quit_fd);
    wait(nullptr);
    return 0;
}
