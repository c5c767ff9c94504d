#pragma once
// The file-management port over the window's own page: the tools view
// refits its grid's columns, and shutdown stops its run.
#include <QPointer>

#include "Calendar/app/feature_ports.h"
#include "file_extract/ui/file_manage_page.h"

namespace brindle {

class AppFileManagementPort final : public FileManagementPort {
public:
    explicit AppFileManagementPort(FileManagePage* page) : page_(page) { }

    void cancel_and_wait_worker(int wait_ms) override;
    void fm_schedule_columns() override;

private:
    QPointer<FileManagePage> page_;
};

} // namespace brindle
