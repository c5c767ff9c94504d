#pragma once
// The small window that stands for a long piece of notebook work on a
// worker (the notebook being read, a workbook being written): a text and a
// busy bar. It is not modal, so the program answers meanwhile; it has no
// 取消, since the work is local, bounded by the store's size and ends by
// itself. Closing it only hides it; the outcome still comes when the work ends.
// It shows itself only once the work has lasted a moment: a small notebook's
// work is done before the box would be seen, and the box goes (with its
// timer) when the work ends, never shown after that even while the work's
// outcome holds a message box open.
#include <QDialog>

class QString;
class QTimer;
class QWidget;

namespace brindle {

class NotesBusyBox : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NotesBusyBox)
public:
    NotesBusyBox(QWidget* parent, const QString& title, const QString& text);

    // The work has ended: hides the box and lets it go.
    void end();

private:
    static constexpr int kShowDelayMs = 150;
    QTimer* show_timer_ = nullptr;
};

} // namespace brindle
