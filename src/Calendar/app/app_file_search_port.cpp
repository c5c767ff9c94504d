#include "Calendar/app/app_file_search_port.h"

#include "Calendar/filesearch/file_search_feature.h"

namespace brindle {

AppFileSearchPort::AppFileSearchPort(std::unique_ptr<FileSearchFeature> feature) : feature_(std::move(feature)) { }

AppFileSearchPort::~AppFileSearchPort() = default;

void AppFileSearchPort::stop_verify_timer()
{
    feature_->stop_verify_timer();
}

void AppFileSearchPort::cancel_index_work()
{
    feature_->_cancel_index_work();
}

void AppFileSearchPort::cancel_verify(bool wait)
{
    feature_->_cancel_verify(wait);
}

void AppFileSearchPort::stop_usn_monitors()
{
    feature_->_fs_stop_usn_monitors();
}

void AppFileSearchPort::stop_watch_registration(int wait_ms)
{
    feature_->_stop_watch_registration(wait_ms);
}

void AppFileSearchPort::fs_park()
{
    feature_->_fs_park();
}

void AppFileSearchPort::fs_resume()
{
    feature_->_fs_resume();
}

void AppFileSearchPort::fs_verify_on_activate()
{
    feature_->_fs_verify_on_activate();
}

void AppFileSearchPort::_load_search_settings()
{
    feature_->_load_search_settings();
}

void AppFileSearchPort::show_search_status(const QString& text)
{
    feature_->show_search_status(text);
}

void AppFileSearchPort::end_search_status(const QString& text)
{
    feature_->end_search_status(text);
}

void AppFileSearchPort::checkpoint_all(int wait_ms)
{
    feature_->_checkpoint_index_at_exit(wait_ms);
}

bool AppFileSearchPort::page_built()
{
    return feature_->page_built();
}

void AppFileSearchPort::start_file_search()
{
    feature_->start_file_search();
}

void AppFileSearchPort::sync_search_row_to_splitter()
{
    feature_->_sync_search_row_to_splitter();
}

void AppFileSearchPort::fs_window_state_changed()
{
    feature_->_fs_window_state_changed();
}

void AppFileSearchPort::restore_file_search_layout()
{
    feature_->_restore_file_search_layout();
}

} // namespace brindle
