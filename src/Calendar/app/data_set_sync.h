#pragma once
// The seam through which the manager windows back up or restore one data set
// ("tasks", "reminders", ...) in the cloud. The main window installs its
// encrypted sync as the back end; while none is installed a transfer only
// tells the user that the cloud module is not loaded.
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace brindle {

class DataSetSync {
public:
    // mode "upload" or "download", the data-set key, its files, the store's
    // reload and the open list's refresh (both used after a download only).
    using Backend = std::function<void(const QString& mode, const QString& module, const QStringList& file_paths,
                                       std::function<void()> reload_fn, std::function<void()> refresh_ui)>;

    // `parent` carries the "not loaded" message while there is no back end.
    explicit DataSetSync(QWidget* parent) : parent_(parent) { }

    void set_backend(Backend backend) { backend_ = std::move(backend); }
    bool available() const { return static_cast<bool>(backend_); }

    // Returns at once; the back end reports the outcome itself.
    void _cloud_sync(const QString& mode, const QString& module, const QStringList& file_paths,
                     std::function<void()> reload_fn = {}, std::function<void()> refresh_ui = {});

private:
    QWidget* parent_;
    Backend backend_;
};

} // namespace brindle
