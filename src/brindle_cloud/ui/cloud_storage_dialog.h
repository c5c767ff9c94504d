#pragma once
// "云空间管理": the data sets the logged-in account keeps on the service,
// their sizes and update times, the total used, and the deletion of the
// server copies the user ticks. Local files are never touched. Every request
// runs on the GUI thread.
#include "Calendar/core/json_io.h"

#include <QDialog>

class QLabel;
class QListWidget;
class QPushButton;

namespace brindle::cloud {

class CloudStorageDialog : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CloudStorageDialog)
public:
    explicit CloudStorageDialog(QWidget* host);

    static QString _fmt_ts(const Json& v);

    void refresh();
    void sel_all();
    void do_clear();

    QString account;
    QLabel* info = nullptr;
    QListWidget* lst = nullptr;
    QLabel* total_lbl = nullptr;
    QPushButton* sel_all_btn = nullptr;
    QPushButton* clear_btn = nullptr;
    QPushButton* refresh_btn = nullptr;
    QPushButton* close_btn = nullptr;
};

} // namespace brindle::cloud
