#include "Calendar/app/app_file_search_port.h"

#include "Calendar/filesearch/file_search_feature.h"
#include "search/file_index_store.h"

#include <QTimer>

namespace brindle {

AppFileSearchPort::AppFileSearchPort(std::unique_ptr<FileSearchFeature> feature) : feature_(std::move(feature)) {}

AppFileSearchPort::~AppFileSearchPort() = default;

void AppFileSearchPort::stop_verify_timer()
{
    if (feature_->_fs_verify_timer)
        feature_->_fs_verify_timer->stop();
}

void AppFileSearchPort::cancel_index_work()
{
    feature_->_cancel_index_work();
}

void AppFileSearchPort::checkpoint_all()
{
    if (FileIndexStore* store = feature_->file_index())
        store->checkpoint_all();
}

bool AppFileSearchPort::page_built()
{
    return feature_->page_built();
}

void AppFileSearchPort::start_file_search()
{
    feature_->start_file_search();
}

void AppFileSearchPort::restore_file_search_layout()
{
    feature_->_restore_file_search_layout();
}

} // namespace brindle
