#include "notepad/ui/notepad_cloud_port.h"

#include "Calendar/core/widgets/zh_dialogs.h"
#include "brindle_cloud/cloud_config.h"

namespace brindle {
namespace {

void show_sync_unavailable(QWidget* parent)
{
    ZhMessageBox::warning(parent, QStringLiteral("依赖缺失"),
                          QStringLiteral("云端同步模块不可用，无法上传或下载记事本。"));
}

class AbsentNotepadCloud : public NotepadCloudPort {
public:
    bool present() const override { return false; }
    bool is_logged_in() const override { return false; }
    void cloud_sync(const QString&, const QString&, const QStringList&, std::function<void()>, std::function<void()>,
                    QWidget* parent) override
    {
        show_sync_unavailable(parent);
    }
};

class BrindleNotepadCloud : public NotepadCloudPort {
public:
    explicit BrindleNotepadCloud(NotepadCloudSync sync) : sync_(std::move(sync)) { }
    bool present() const override { return true; }
    bool is_logged_in() const override { return cloud::is_logged_in(); }
    void cloud_sync(const QString& mode, const QString& module, const QStringList& files,
                    std::function<void()> reload_fn, std::function<void()> refresh_ui, QWidget* parent) override
    {
        if (!sync_) {
            show_sync_unavailable(parent);
            return;
        }
        sync_(mode, module, files, std::move(reload_fn), std::move(refresh_ui), parent);
    }

private:
    NotepadCloudSync sync_;
};

} // namespace

std::unique_ptr<NotepadCloudPort> make_absent_notepad_cloud()
{
    return std::make_unique<AbsentNotepadCloud>();
}

std::unique_ptr<NotepadCloudPort> make_brindle_notepad_cloud(NotepadCloudSync sync)
{
    return std::make_unique<BrindleNotepadCloud>(std::move(sync));
}

} // namespace brindle
