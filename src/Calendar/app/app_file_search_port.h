#pragma once
// The file-search port over the window's own search page: the tools view's
// first showing and layout hooks, parking, the activation verification and
// the shutdown of the page's index work.
#include "Calendar/app/feature_ports.h"

#include <memory>

namespace brindle {

class FileSearchFeature;

class AppFileSearchPort final : public FileSearchPort {
public:
    explicit AppFileSearchPort(std::unique_ptr<FileSearchFeature> feature);
    ~AppFileSearchPort() override;

    FileSearchFeature& feature() { return *feature_; }

    void stop_verify_timer() override;
    void cancel_index_work() override;
    void cancel_verify(bool wait) override;
    void stop_usn_monitors() override;
    void checkpoint_all(int wait_ms) override;
    void stop_watch_registration(int wait_ms) override;

    bool page_built() override;
    void start_file_search() override;
    void restore_file_search_layout() override;
    void sync_search_row_to_splitter() override;
    void fs_window_state_changed() override;
    void fs_park() override;
    void fs_resume() override;
    void fs_verify_on_activate() override;
    void _load_search_settings() override;
    void show_search_status(const QString& text) override;
    void end_search_status(const QString& text) override;

private:
    std::unique_ptr<FileSearchFeature> feature_;
};

} // namespace brindle
