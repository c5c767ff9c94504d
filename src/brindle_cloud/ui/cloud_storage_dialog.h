#pragma once
// "云空间管理": the data sets the logged-in account keeps on the service,
// their sizes and update times, the total used, and the deletion of the
// server copies the user ticks. Local files are never touched. Every request
// runs on a cloud worker of the dialog, with the wait shown in the info line
// and a "取消".
#include "Calendar/core/json_io.h"

#include <QDialog>

#include <memory>

class QLabel;
class QListWidget;
class QPushButton;

namespace brindle::cloud {

class CloudBusyLine;

class CloudStorageDialog : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CloudStorageDialog)
public:
    explicit CloudStorageDialog(QWidget* host);
    ~CloudStorageDialog() override;

    static QString _fmt_ts(const Json& v);

    void refresh();

    // What the tests look at and click; the pointers stay the dialog's.
    struct Widgets {
        QListWidget* lst = nullptr;
        QLabel* total_lbl = nullptr;
        QPushButton* sel_all_btn = nullptr;
        QPushButton* clear_btn = nullptr;
        QPushButton* refresh_btn = nullptr;
        QPushButton* cancel_btn = nullptr; // shown while a request runs
        QLabel* info = nullptr;
    };
    const Widgets& widgets() const { return ui_; }

private:
    void on_detail(bool ok, const QVariant& res);
    void sel_all();
    void do_clear();
    void on_cleared(bool ok, const QVariant& res);
    // `change` names a change to the server ("清除"); empty for a read.
    void set_busy(const QString& line, const QString& change = QString());
    // Ends the busy state; true when the call ended because of "取消".
    bool finish_busy(bool ok);
    void set_selection_enabled(bool on);

    QString account_;
    Widgets ui_;
    QPushButton* close_btn_ = nullptr;
    std::unique_ptr<CloudBusyLine> busy_line_;
};

} // namespace brindle::cloud
