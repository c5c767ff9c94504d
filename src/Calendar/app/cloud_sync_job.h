#pragma once
// One running backup or restore of a data set, as the main window keeps it
// from the start of its transfer until the transfer's completion.
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

namespace brindle {

struct CloudSyncJob {
    QString mode;    // "upload" or "download"
    QString module;  // the data-set key
    QString acc;     // the account label taken before the transfer
    std::function<void()> reload_fn;
    std::function<void()> refresh_ui;
    QPointer<QWidget> parent;  // null: the main window
};

} // namespace brindle
