#pragma once
// The wait of a cloud dialog's request, shown in the dialog's info line with
// a "取消" button: begin() shows the busy text and the button, cancel() asks
// the dialog's cloud workers to stop, finish() ends the wait when the answer
// (or the stop) arrives. The dialog keeps its own buttons' states; the
// hidden "取消" keeps its room in the button row, so nothing moves.
#include <QString>

class QLabel;
class QObject;
class QPushButton;

namespace brindle::cloud {

class CloudBusyLine {
public:
    // `owner` owns the workers; the label and button stay the dialog's.
    CloudBusyLine(const QObject* owner, QLabel* info, QPushButton* cancel_btn);

    bool busy() const { return busy_; }
    void begin(const QString& line);
    // True when "取消" ended the call; the info line then says so.
    bool finish(bool ok);
    void cancel();

private:
    const QObject* owner_;
    QLabel* info_;
    QPushButton* cancel_btn_;
    bool busy_ = false;
    bool cancelling_ = false;
};

} // namespace brindle::cloud
