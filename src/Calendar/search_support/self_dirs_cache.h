#pragma once
// The program's own folders (data folder, index folder, folders of its
// settings files). The file search never scans, indexes, watches or shows
// anything in them: its own index writes would otherwise feed back forever.
#include <QStringList>
#include <functional>
#include <memory>
#include <mutex>

namespace brindle {

class SelfDirsCache {
public:
    // Candidates in order: the two folder values, then the five file paths
    // whose folder parts count. Empty texts are skipped.
    struct Candidates {
        QStringList dirs;
        QStringList files;
    };
    using Source = std::function<Candidates()>;
    // `quick_key` (optional) is a cheap text that changes whenever the
    // candidates may have changed; while it stays equal nothing is rebuilt.
    explicit SelfDirsCache(Source source, std::function<QString()> quick_key = {});

    // The same list object until the candidates change; safe from any thread.
    std::shared_ptr<const QStringList> get();

private:
    Source source_;
    std::function<QString()> quick_key_;
    std::mutex mutex_;
    QString last_quick_key_;
    QStringList key_;
    std::shared_ptr<const QStringList> cache_;
};

// The process-wide list for the current data folder.
std::shared_ptr<const QStringList> _fs_self_dirs_cached();

} // namespace brindle
