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

    void _refresh();
    void _on_refresh(bool ok, const QVariant& res);
    void _render();
    void _send();
    void _on_sent(bool ok, const QVariant& res);

    const std::vector<Json>& _msgs() const { return msgs_; }

    QComboBox* filter_combo_ = nullptr;
    QLabel* count_label_ = nullptr;
    QListWidget* list_ = nullptr;
    QComboBox* msg_type_ = nullptr;
    QTextEdit* edit_ = nullptr;
    QPushButton* send_btn_ = nullptr;
    QPushButton* refresh_btn_ = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void show_single_row(const QString& text);

    std::vector<Json> msgs_;
    int load_seq_ = 0;  // the newest load; older replies are dropped
};

// Runs a new board over `parent` modally; returns when it has been closed.
void open_messages(QWidget* parent);

} // namespace brindle::cloud
