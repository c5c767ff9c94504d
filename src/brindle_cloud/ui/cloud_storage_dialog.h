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

    // What the tests look at and click; the pointers stay the dialog's.
    struct Widgets {
        QListWidget* lst = nullptr;
        QLabel* total_lbl = nullptr;
        QPushButton* sel_all_btn = nullptr;
        QPushButton* clear_btn = nullptr;
    };
    const Widgets& widgets() const { return ui_; }

private:
    void sel_all();
    void do_clear();

    QString account_;
    QLabel* info_ = nullptr;
    Widgets ui_;
    QPushButton* refresh_btn_ = nullptr;
    QPushButton* close_btn_ = nullptr;
};

} // namespace brindle::cloud
