#pragma once
// "留言交流": the message board of the cloud service. Loads the board on a
// cloud worker, filters and counts the held rows without asking again, lists
// them newest first with the administrators' replies under their messages,
// and posts a message of one of four kinds. Remote texts are shown as plain
// text only. A load overtaken by a newer one is dropped, so an old reply
// never hides a message just posted.
#include "Calendar/core/json_io.h"

#include <QDialog>

#include <vector>

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QTextEdit;

namespace brindle::cloud {

class MessageBoardDialog : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MessageBoardDialog)
public:
    static constexpr int MAX_MESSAGE_CODE_POINTS = 500;

    explicit MessageBoardDialog(QWidget* parent = nullptr);

    // The widgets the tests fill in and click; the pointers stay the dialog's.
    struct Widgets {
        QComboBox* filter_combo = nullptr;
        QLabel* count_label = nullptr;
        QListWidget* list = nullptr;
        QComboBox* msg_type = nullptr;
        QTextEdit* edit = nullptr;
        QPushButton* send_btn = nullptr;
        QPushButton* refresh_btn = nullptr;
    };
    const Widgets& widgets() const { return ui_; }

    // Loads the board again; "刷新" does the same.
    void _refresh();
    // Sends what is typed; "发送" does the same.
    void _send();

    const std::vector<Json>& _msgs() const { return msgs_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void _on_refresh(bool ok, const QVariant& res);
    void _render();
    void _on_sent(bool ok, const QVariant& res);
    void show_single_row(const QString& text);

    Widgets ui_;

    std::vector<Json> msgs_;
    int load_seq_ = 0; // the newest load; older replies are dropped
};

// Runs a new board over `parent` modally; returns when it has been closed.
void open_messages(QWidget* parent);

} // namespace brindle::cloud
