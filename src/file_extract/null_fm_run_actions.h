#pragma once
// The run and batch actions before they exist: each button reports that
// the function is not open yet; there is no run, fill or scan database.
#include "file_extract/fm_run_actions.h"

#include <functional>

namespace brindle {

class NullFmRunActions final : public FmRunActions {
public:
    explicit NullFmRunActions(std::function<void(const QString&)> status) : status_(std::move(status)) {}

    void execute() override { unavailable(); }
    void cancel_scan() override {}
    void copy_by_keywords() override { unavailable(); }
    void new_folders() override { unavailable(); }
    void move_up() override { unavailable(); }
    void rename_items() override { unavailable(); }
    void schedule_content_load() override {}
    void stop_fill() override {}
    void forget_loaded_content() override {}
    void close_and_delete_db() override {}
    void cancel_and_wait_worker(int) override {}

private:
    void unavailable() const
    {
        if (status_)
            status_(QStringLiteral("该功能暂未开放。"));
    }

    std::function<void(const QString&)> status_;
};

} // namespace brindle
