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
        QPushButton* cancel_btn = nullptr; // shown while a check runs
    };
    const Widgets& widgets() const { return ui_; }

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

    Widgets ui_;
    bool cancelling_ = false;
};

// Runs a new check-update dialog over `parent` modally; returns when closed.
void open_check_update(QWidget* parent, const QString& current_version);

} // namespace brindle::cloud
