// Creates the live-upkeep objects of the page once (the directory watcher
// and its timers, the change-apply timer) and wires the side bar's index
// buttons.
#include "Calendar/core/safe_slot.h"
#include "Calendar/filesearch/file_search_feature.h"

#include <QFileSystemWatcher>
#include <QPushButton>
#include <QTimer>

namespace brindle {

void FileSearchFeature::create_live_upkeep()
{
    fs_inotify_allowed_ = qEnvironmentVariableIntValue("BRINDLECAL_FS_NO_INOTIFY") == 0;

    fs_watcher_ = new QFileSystemWatcher(this);
    connect(fs_watcher_, &QFileSystemWatcher::directoryChanged, this,
            safe_slot(QStringLiteral("FileSearchFeature._on_fs_dir_changed"),
                      [this](const QString& p) { _on_fs_dir_changed(p); }));
    connect(fs_watcher_, &QFileSystemWatcher::fileChanged, this,
            safe_slot(QStringLiteral("FileSearchFeature._on_fs_file_changed"),
                      [this](const QString& p) { _on_fs_file_changed(p); }));

    watch_timer_ = new QTimer(this);
    watch_timer_->setSingleShot(true);
    connect(watch_timer_, &QTimer::timeout, this,
            safe_slot(QStringLiteral("FileSearchFeature._process_watch_queue"), [this] { _process_watch_queue(); }));

    fs_refresh_timer_ = new QTimer(this);
    fs_refresh_timer_->setSingleShot(true);
    fs_refresh_timer_->setInterval(250);
    connect(fs_refresh_timer_, &QTimer::timeout, this,
            safe_slot(QStringLiteral("FileSearchFeature._process_fs_changes"), [this] { _process_fs_changes(); }));

    fs_usn_apply_timer_ = new QTimer(this);
    fs_usn_apply_timer_->setSingleShot(true);
    fs_usn_apply_timer_->setInterval(200);
    connect(fs_usn_apply_timer_, &QTimer::timeout, this,
            safe_slot(QStringLiteral("FileSearchFeature._fs_apply_usn_partial"), [this] { _fs_apply_usn_partial(); }));
}

void FileSearchFeature::wire_index_buttons()
{
    for (QPushButton* b : tools_cmd_btns_) {
        const QString text = b->text();
        if (text == QStringLiteral("重建索引")) {
            connect(b, &QPushButton::clicked, this, [this] { _fs_rebuild_index(); });
        } else if (text == QStringLiteral("清除缓存")) {
            connect(b, &QPushButton::clicked, this, [this] { _fs_clear_cache(); });
        } else if (text == QStringLiteral("设置")) {
            connect(b, &QPushButton::clicked, this, [this] { _open_file_search_settings(); });
        } else {
            continue;
        }
        b->setEnabled(true);
    }
}

} // namespace brindle
