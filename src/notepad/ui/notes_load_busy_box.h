#pragma once
// The small window that stands for the notebook being read: a text and a
// busy bar, shown while the worker decrypts and parses notepad.json. It is
// not modal, so the program answers meanwhile; it has no 取消, since the read
// is local, bounded by the store's size and ends by itself. Closing it only
// hides it; the list still appears when the read ends.
#include <QDialog>

class QWidget;

namespace brindle {

class NotesLoadBusyBox : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NotesLoadBusyBox)
public:
    explicit NotesLoadBusyBox(QWidget* parent);
};

} // namespace brindle
