#pragma once
// "设备管理": the machines bound to the logged-in account, this machine
// marked, the bound and recently active counts, and unbinding a selected
// device. The list and the unbinding run on the GUI thread; the online count
// runs on a cloud worker owned by the host account centre, and an answer that
// arrives after the dialog has gone is dropped.
#include <QDialog>
#include <QPointer>
#include <QVariant>

#include <optional>

class QLabel;
class QListWidget;
class QPushButton;

namespace brindle::cloud {

class DevicesDialog : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DevicesDialog)
public:
    // `host` owns the online-count workers and is the dialog's parent.
    explicit DevicesDialog(QWidget* host);

    static QString fmt_info(int used, std::optional<long long> online);

    void refresh();
    void fetch_online();

    // What the tests look at and click; the pointers stay the dialog's.
    struct Widgets {
        QLabel* info = nullptr;
        QListWidget* lst = nullptr;
        QPushButton* unbind_btn = nullptr;
    };
    const Widgets& widgets() const { return ui_; }

private:
    // The record of the worker: {"online": count or null}.
    static QVariant _device_online_probe();
    void on_online(bool ok, const QVariant& res);
    void do_unbind();

    QString cur_key_;
    int last_used_ = 0;
    Widgets ui_;
    QPushButton* close_btn_ = nullptr;
    QPointer<QWidget> host_;
};

} // namespace brindle::cloud
