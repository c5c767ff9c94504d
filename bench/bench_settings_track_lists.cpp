// The settings window refilling the track lists of 10 course rows, each
// folder 500 mp3 files in 20 subfolders with a first slot of about 15 files,
// against listing the same folders in the same run.
#include "schedule_mode/schedule_file.h"
#include "schedule_mode/schedule_settings_host.h"
#include "schedule_mode/ui/schedule_settings_dialog.h"
#include "seconds_reporter.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <filesystem>
#include <unistd.h>

namespace {

using namespace brindle;
using namespace brindle::schedule_mode;

constexpr int kRows = 10;
constexpr int kSubfolders = 20;
constexpr int kFilesPerFolder = 500;

class NullHost final : public ScheduleSettingsHost {
public:
    void _schedule_engine_reload(const ScheduleConfig&) override { }
    void _schedule_switch_track(int, const QString&, bool) override { }
    void _schedule_set_running(bool, const ScheduleConfig&) override { }
    void show_status(const QString&) override { }
};

struct Courses {
    QTemporaryDir root_;
    QStringList folders_;
    bool ok_ = false;

    Courses()
    {
        // One minute of sound, linked under every name: 15 files fill the
        // first slot of a quarter of an hour.
        const QString master = root_.filePath("master.mp3");
        const int rc = QProcess::execute("ffmpeg",
                                         {"-loglevel", "error", "-f", "lavfi", "-i", "sine=d=60", "-ac", "1", "-ar",
                                          "8000", "-b:a", "8k", master, "-y"});
        if (rc != 0)
            return;
        for (int r = 0; r < kRows; ++r) {
            const QString folder = root_.filePath(QStringLiteral("课程%1").arg(r));
            for (int i = 0; i < kFilesPerFolder; ++i) {
                const QString dir =
                    QDir(folder).filePath(QStringLiteral("第%1单元").arg(i / (kFilesPerFolder / kSubfolders)));
                QDir().mkpath(dir);
                const QString file = QDir(dir).filePath(QStringLiteral("第%1课.mp3").arg(i));
                if (::link(master.toLocal8Bit().constData(), file.toLocal8Bit().constData()) != 0)
                    return;
            }
            folders_ << folder;
        }
        ok_ = true;
    }
};

Courses& courses()
{
    static Courses c;
    return c;
}

ScheduleConfig config_of_courses()
{
    ScheduleConfig cfg = default_config();
    cfg["rows"] = Json::array();
    for (const QString& folder : courses().folders_) {
        Json row = new_row();
        row["name"] = "课";
        row["weekdays"]["0"] = Json::array({Json{{"start", "08:00"}, {"end", "08:15"}}});
        row["course_dir"] = folder.toStdString();
        cfg["rows"].push_back(row);
    }
    return cfg;
}

void BM_FillTrackLists(benchmark::State& state)
{
    NullHost host;
    ScheduleSettingsDialog dialog(host, config_of_courses());
    for (auto _ : state)
        dialog._refresh_track_lists();
}
BENCHMARK(BM_FillTrackLists)->Unit(benchmark::kMillisecond);

// Reference: listing the same folders, nothing else.
void BM_ReferenceListFolders(benchmark::State& state)
{
    for (auto _ : state) {
        size_t files = 0;
        for (const QString& folder : courses().folders_)
            for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.toStdString()))
                files += entry.is_regular_file() ? 1 : 0;
        benchmark::DoNotOptimize(files);
    }
}
BENCHMARK(BM_ReferenceListFolders)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (!courses().ok_) {
        std::fprintf(stderr, "ffmpeg is needed to make the course files\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    SecondsReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double fill = reporter.seconds_["BM_FillTrackLists"];
    const double list = reporter.seconds_["BM_ReferenceListFolders"];
    if (list > 0)
        std::printf("track lists / listing = %.2f (target < 5)\n", fill / list);
    return 0;
}
