#pragma once
// What the notepad needs of the cloud: whether the module is present, the
// login state, and the main window's encrypted sync of one data set. The
// absent form reports "not present" and refuses; the cloud form asks the cloud
// module for the login and hands transfers to the window's sync.
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QWidget;

namespace brindle {

// The main window's sync of one data set: mode "upload" or "download", the
// data-set key, its files, the function that reloads the store after a
// download, the refresh of the open view, and the parent of its messages.
using NotepadCloudSync =
    std::function<void(const QString& mode, const QString& module, const QStringList& files,
                       std::function<void()> reload_fn, std::function<void()> refresh_ui, QWidget* parent)>;

class NotepadCloudPort {
public:
    virtual ~NotepadCloudPort() = default;
    virtual bool present() const = 0;
    virtual bool is_logged_in() const = 0;
    virtual void cloud_sync(const QString& mode, const QString& module, const QStringList& files,
                            std::function<void()> reload_fn, std::function<void()> refresh_ui, QWidget* parent) = 0;
};

std::unique_ptr<NotepadCloudPort> make_absent_notepad_cloud();
// `sync` is the window's sync; while it is empty, transfers show that cloud
// sync is not available.
std::unique_ptr<NotepadCloudPort> make_brindle_notepad_cloud(NotepadCloudSync sync);

} // namespace brindle
