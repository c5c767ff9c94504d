#pragma once
// The account centre "会员中心": tabs 登录, 注册 and 密码修改, a status line,
// a busy state during account actions, and the view kept in line with the
// login state of the cloud module. Every network call runs on a cloud worker
// owned by the dialog; the dialog waits for them when it closes.
//
// Never shown, the same dialog hosts the devices and cloud storage dialogs:
// their entries build them on a later event-loop turn through the dialog's
// one-slot deferral, and a hidden host releases itself once the sub-dialog
// has closed and its last worker has ended.
//
// GUI thread only.
#include <QDialog>
#include <QRect>
#include <QVariant>

#include <functional>
#include <utility>

class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTimer;
class QWidget;

namespace brindle::cloud {

class MembershipCenterDialog : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MembershipCenterDialog)
public:
    explicit MembershipCenterDialog(QWidget* parent = nullptr);

    // The widgets onlookers (the tests among them) fill in and click; the
    // pointers lead to the dialog's own objects.
    struct Widgets {
        QTabWidget* tabs = nullptr;
        QLabel* status_label = nullptr;
        QPushButton* cancel_btn = nullptr; // shown while busy
        QLabel* login_status_bar = nullptr;
        QWidget* login_form = nullptr;
        QWidget* login_logged = nullptr;
        QLineEdit* li_user = nullptr;
        QLineEdit* li_pwd = nullptr;
        QPushButton* login_btn = nullptr;
        QPushButton* login_logout_btn = nullptr;
        QLineEdit* rg_user = nullptr;
        QLineEdit* rg_pwd = nullptr;
        QLineEdit* rg_pwd2 = nullptr;
        QLineEdit* rg_email = nullptr;
        QPushButton* register_btn = nullptr;
        QLineEdit* cp_old = nullptr;
        QLineEdit* cp_new = nullptr;
        QLineEdit* cp_new2 = nullptr;
        QPushButton* change_pwd_btn = nullptr;
        QPushButton* logout_btn = nullptr;
    };
    const Widgets& widgets() const { return ui_; }
    // An account action is running.
    bool busy() const { return busy_; }

    // `size` limited to a non-empty available screen area.
    static std::pair<int, int> _clamp_to_area(std::pair<int, int> size, const QRect& area);
    // Runs `fn` after `ms` on a later event-loop turn; one slot: a callable
    // still waiting is dropped. False when it could not be scheduled.
    bool _defer(double ms, std::function<void()> fn);
    void _run_deferred();

    // The account actions behind the buttons; each warns and sends nothing
    // while another runs or its input is not valid.
    void _do_login();
    void _do_register();
    void _do_change_pwd();
    void _do_logout();

    // The hosted sub-dialogs, built on a later event-loop turn; a request
    // while one is pending is ignored.
    void _open_devices();
    void _open_cloud_storage();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // --- frame ---
    void _set_info(const QString& text);
    void _apply_tab_size(int idx = -1);
    QList<QPushButton*> _all_buttons() const;
    void _set_busy(bool busy, const QString& msg = QString());
    // "取消" while busy: the running call is asked to stop; its outcome
    // still arrives and ends the busy state.
    void _cancel_busy();
    // The wait of a change to the server, named as in "注册可能已生效".
    void _begin_change(const QString& msg, const QString& change);
    // Ends the busy state for an outcome; true when it is the failure of a
    // cancelled call, which is reported as "已取消。" (a change as
    // "已取消等待，注册可能已生效。") and nothing else.
    bool _finish_busy(bool ok);
    void _refresh_login_status();
    void _sync_view();
    void _refresh();
    void _on_refresh(bool ok, const QVariant& res);

    void _on_login(bool ok, const QVariant& res);
    void _on_register(bool ok, const QVariant& res);
    void _on_change_pwd(bool ok, const QVariant& res);

    void _open_devices_now();
    void _build_devices_dialog();
    void _open_cloud_storage_now();
    void _build_cloud_storage_dialog();

    void _build_ui();
    QWidget* _build_login_tab();
    QWidget* _build_register_tab();
    QWidget* _build_account_tab();
    // After a hosted sub-dialog: a hidden host goes once its workers ended.
    void _release_if_hidden_host();
    // A hidden host has no place on screen: its sub-dialog centres on the window.
    void _place_sub_dialog(QDialog* dlg) const;

    std::pair<int, int> size_auth_{500, 400};
    bool busy_ = false;
    bool cancelling_ = false;
    QString change_; // the change being waited for, empty for a read
    bool first_shown_ = false;
    bool devices_open_ = false;
    bool cloud_storage_open_ = false;

    Widgets ui_;
    // The show-password toggles and the links between 登录 and 注册.
    QPushButton* li_show_ = nullptr;
    QPushButton* goto_reg_btn_ = nullptr;
    QPushButton* rg_show_ = nullptr;
    QPushButton* goto_login_btn_ = nullptr;

    QTimer* defer_timer_ = nullptr;
    std::function<void()> defer_pending_;
};

} // namespace brindle::cloud
