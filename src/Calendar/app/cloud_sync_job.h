#pragma once
// One running backup or restore of a data set, as the main window keeps it
// from the start of its transfer until the transfer's completion.
#include <QPointer>
#include <QString>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>

namespace brindle {

struct CloudSyncJob {
    QString mode;   // "upload" or "download"
    QString module; // the data-set key
    QString acc;    // the account label taken before the transfer
    std::function<void()> reload_fn;
    std::function<void()> refresh_ui;
    QPointer<QWidget> parent; // null: the main window
    // Set by the busy box's "取消" and at exit: the transfer's requests end
    // soon after, and a restore then writes nothing.
    std::shared_ptr<std::atomic<bool>> cancel = std::make_shared<std::atomic<bool>>(false);
    QPointer<QWidget> busy_box{};   // shown while the transfer runs
    QPointer<QWidget> started_by{}; // the button that started it, off meanwhile
    QString search_status{};        // the line it put on the file search page, if any
};

} // namespace brindle
