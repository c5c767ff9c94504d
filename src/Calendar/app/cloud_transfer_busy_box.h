#pragma once
// The small window that stands for one running backup or restore: what is
// being moved, a busy bar and "取消". It is not modal, so the rest of the
// program (closing it included) stays usable while a server is slow. While
// it is shown it stays above the window it belongs to: whenever that window
// comes to the front (a message box over it closed, a pop-up went away) the
// box is raised over it again, so its 取消 never goes out of sight.
#include <QDialog>

class QLabel;
class QPushButton;

namespace brindle {

class CloudTransferBusyBox : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CloudTransferBusyBox)
public:
    // `upload` picks the wording; `data_set` is the data set's display name.
    CloudTransferBusyBox(QWidget* parent, bool upload, const QString& data_set);

    // Once asked, the button stays off and the text says it is stopping.
    bool cancel_asked() const { return cancel_asked_; }
    QPushButton* cancel_button() const { return cancel_btn_; }
    QString text() const;

signals:
    void cancelRequested();

protected:
    // Closing the box asks for the cancel, like its button.
    void reject() override;
    // The owner window's activation, and the box's own show.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void ask_cancel();
    // Raised on the next turn of the event loop, after whatever brought the
    // owner to the front has finished doing so.
    void raise_soon();

    QLabel* text_ = nullptr;
    QPushButton* cancel_btn_ = nullptr;
    bool cancel_asked_ = false;
};

} // namespace brindle
