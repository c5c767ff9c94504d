#pragma once
// "检查更新": compares the running version with the one the cloud service
// publishes (as text: any other published version reads "发现新版本"), shows
// the release note as plain text, opens the download address in the browser
// and switches the background auto-update. Changing the switch restarts the
// AutoUpdateWatcher that the parent window holds as a direct child, if any.
// The dialog itself neither downloads nor installs.
#include <QDialog>
#include <QString>

#include <optional>

class QCheckBox;
class QLabel;
class QPushButton;
class QTextEdit;

namespace brindle::cloud {

class CheckUpdateDialog : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CheckUpdateDialog)
public:
    // An empty `current_version` means APP_VERSION.
    explicit CheckUpdateDialog(QWidget* parent = nullptr, const QString& current_version = {});

    // The widgets the tests look at and click; the pointers stay the dialog's.
    struct Widgets {
        QLabel* info = nullptr;
        QTextEdit* note = nullptr;
        QCheckBox* auto_chk = nullptr;
        QPushButton* check_btn = nullptr;
        QPushButton* update_btn = nullptr;
        QPushButton* cancel_btn = nullptr;
    };
    Widgets widgets() const
    {
        return {.info = info_,
                .note = note_,
                .auto_chk = auto_chk_,
                .check_btn = check_btn_,
                .update_btn = update_btn_,
                .cancel_btn = cancel_btn_};
    }

    // Asks the server for the newest version; "检查更新" does the same.
    void _check();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void _on_check(bool ok, const QVariant& res);
    // "取消" while checking: the request is asked to stop; its failure then
    // reads "已取消检查。".
    void _cancel_check();
    void _on_auto_toggle(bool on);
    void _open_download();

    QString current_version_;
    std::optional<QString> latest_url_;
    std::optional<QString> latest_version_;

    QLabel* info_ = nullptr;
    QTextEdit* note_ = nullptr;
    QCheckBox* auto_chk_ = nullptr;
    QPushButton* check_btn_ = nullptr;
    QPushButton* update_btn_ = nullptr;
    QPushButton* cancel_btn_ = nullptr; // shown while a check runs
    bool cancelling_ = false;
};

// Runs a new check-update dialog over `parent` modally; returns when closed.
void open_check_update(QWidget* parent, const QString& current_version);

} // namespace brindle::cloud
