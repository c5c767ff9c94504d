#pragma once
// What the page's run button and the four grid-driven batch buttons reach:
// the scan run, its chunked grid fill, the on-demand content loading, the
// scan database handles and the disk actions (FmRunController).
#include <QString>

namespace brindle {

class FmRunActions {
public:
    virtual ~FmRunActions() = default;
    virtual void execute() = 0;
    virtual void cancel_scan() = 0;
    virtual void copy_by_keywords() = 0;
    virtual void new_folders() = 0;
    virtual void move_up() = 0;
    virtual void rename_items() = 0;
    virtual void schedule_content_load() = 0;
    // Stops a chunked fill of scan results: no further rows arrive.
    virtual void stop_fill() = 0;
    // Forgets which rows have their file text loaded.
    virtual void forget_loaded_content() = 0;
    // Closes the page's connection and deletes fm_scan.db with its journals.
    virtual void close_and_delete_db() = 0;
    virtual void cancel_and_wait_worker(int wait_ms) = 0;
};

} // namespace brindle
