#pragma once
// "设备管理": the machines bound to the logged-in account, this machine
// marked, the bound and recently active counts, and unbinding a selected
// device. The list and the unbinding run on cloud workers of the dialog, with
// the wait shown in the info line and a "取消"; the online count runs on a
// worker owned by the host account centre. An answer that arrives after the
// dialog has gone is dropped.
#include <QDialog>
#include <QPointer>
#include <QVariant>

#include <memory>
#include <optional>

class QLabel;
class QListWidget;
class QPushButton;

namespace brindle::cloud {

class CloudBusyLine;

class DevicesDialog : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DevicesDialog)
public:
    // `host` owns the online-count workers and is the dialog's parent.
    explicit DevicesDialog(QWidget* host);
    ~DevicesDialog() override;

    static QString fmt_info(int used, std::optional<long long> online);

    void refresh();
    void fetch_online();

    // What the tests look at and click; the pointers stay the dialog's.
    struct Widgets {
        QLabel* info = nullptr;
        QListWidget* lst = nullptr;
        QPushButton* unbind_btn = nullptr;
        QPushButton* cancel_btn = nullptr; // shown while a request runs
    };
    const Widgets& widgets() const { return ui_; }

private:
    // The record of the worker: {"online": count or null}.
    static QVariant _device_online_probe();
    void on_online(bool ok, const QVariant& res);
    void on_list(bool ok, const QVariant& res);
    void do_unbind();
    void on_unbound(bool ok, const QVariant& res);
    // `change` names a change to the server ("解绑"); empty for a read.
    void set_busy(const QString& line, const QString& change = QString());
    // Ends the busy state; true when the call ended because of "取消".
    bool finish_busy(bool ok);

    QString cur_key_;
    int last_used_ = 0;
    std::optional<long long> online_;
    bool listed_ = false; // the last reading of the list succeeded
    QString list_note_;   // a cancelled unbind's note, kept after the list's count
    Widgets ui_;
    std::unique_ptr<CloudBusyLine> busy_line_;
    QPushButton* close_btn_ = nullptr;
    QPointer<QWidget> host_;
};

} // namespace brindle::cloud
