#pragma once
// The wait of a cloud dialog's request, shown in the dialog's info line with
// a "取消" button: begin() shows the busy text and the button, cancel() asks
// the dialog's cloud workers to stop, finish() ends the wait when the answer
// (or the stop) arrives. The dialog keeps its own buttons' states; the
// hidden "取消" keeps its room in the button row, so nothing moves.
// A change to the server stopped by "取消" may already have been carried
// out there: the line says so, and the note stays after the lines of the
// read that follows until its answer takes it.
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
    // A read; the note of a cancelled change stands after its line.
    void begin(const QString& line);
    // A change to the server, named as in "解绑可能已生效".
    void begin_change(const QString& line, const QString& change);
    // True when "取消" ended the call; the info line then says so.
    bool finish(bool ok);
    void cancel();

    // After a cancelled change, until a read's answer takes the note: the
    // dialog should read its list again.
    bool change_unsure() const { return !note_.isEmpty(); }
    // The note ("已取消等待，解绑可能已生效。"), or empty; it is taken once.
    QString take_note();

private:
    const QObject* owner_;
    QLabel* info_;
    QPushButton* cancel_btn_;
    QString change_;
    QString note_;
    bool busy_ = false;
    bool cancelling_ = false;
};

} // namespace brindle::cloud
