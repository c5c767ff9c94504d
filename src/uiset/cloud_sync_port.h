#pragma once
// The encrypted cloud synchronisation of one data set, as the style settings
// reach it. The window hands each request to its own sync of a data set,
// which tells the user when the cloud module is not loaded.
#include <QString>
#include <QStringList>

#include <functional>

namespace brindle {

class CloudSyncPort {
public:
    virtual ~CloudSyncPort() = default;
    // `mode` "upload" or "download"; returns at once, reporting to the user itself.
    virtual void _cloud_sync(const QString& mode, const QString& module, const QStringList& file_paths,
                             std::function<void()> reload_fn) = 0;
};

// Hands every request to the window's sync of a data set.
class ForwardingCloudSync final : public CloudSyncPort {
public:
    using Sync = std::function<void(const QString& mode, const QString& module, const QStringList& file_paths,
                                    std::function<void()> reload_fn)>;
    explicit ForwardingCloudSync(Sync sync) : sync_(std::move(sync)) { }
    void _cloud_sync(const QString& mode, const QString& module, const QStringList& file_paths,
                     std::function<void()> reload_fn) override
    {
        sync_(mode, module, file_paths, std::move(reload_fn));
    }

private:
    Sync sync_;
};

} // namespace brindle
