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

    ui_.fs_watcher = new QFileSystemWatcher(this);
    connect(ui_.fs_watcher, &QFileSystemWatcher::directoryChanged, this,
            safe_slot(QStringLiteral("FileSearchFeature._on_fs_dir_changed"),
                      [this](const QString& p) { _on_fs_dir_changed(p); }));
    connect(ui_.fs_watcher, &QFileSystemWatcher::fileChanged, this,
            safe_slot(QStringLiteral("FileSearchFeature._on_fs_file_changed"),
                      [this](const QString& p) { _on_fs_file_changed(p); }));

    ui_.watch_timer = new QTimer(this);
    ui_.watch_timer->setSingleShot(true);
    connect(ui_.watch_timer, &QTimer::timeout, this,
            safe_slot(QStringLiteral("FileSearchFeature._process_watch_queue"), [this] { _process_watch_queue(); }));

    ui_.fs_refresh_timer = new QTimer(this);
    ui_.fs_refresh_timer->setSingleShot(true);
    ui_.fs_refresh_timer->setInterval(250);
    connect(ui_.fs_refresh_timer, &QTimer::timeout, this,
            safe_slot(QStringLiteral("FileSearchFeature._process_fs_changes"), [this] { _process_fs_changes(); }));

    ui_.fs_usn_apply_timer = new QTimer(this);
    ui_.fs_usn_apply_timer->setSingleShot(true);
    ui_.fs_usn_apply_timer->setInterval(200);
    connect(ui_.fs_usn_apply_timer, &QTimer::timeout, this,
            safe_slot(QStringLiteral("FileSearchFeature._fs_apply_usn_partial"), [this] { _fs_apply_usn_partial(); }));
}

void FileSearchFeature::wire_index_buttons()
{
    for (QPushButton* b : ui_.tools_cmd_btns) {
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
