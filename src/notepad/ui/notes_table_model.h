#pragma once
// The manager window's list as a model over the notes store: the number,
// the title and the content ("**" for a locked note) of each note, read
// when a row is drawn. A notebook at the store's bound holds tens of
// thousands of notes; a table of items for each would take the GUI thread
// for a third of a second on every refresh.
#include <QAbstractTableModel>

namespace brindle {

class NotepadManager;

class NotesTableModel : public QAbstractTableModel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NotesTableModel)
public:
    NotesTableModel(const NotepadManager& store, QObject* parent);

    // Takes the store's list as it stands now.
    void reset();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    const NotepadManager& store_;
    // The row count as of the last reset: the list may change before the
    // refresh that follows a write.
    int rows_ = 0;
};

} // namespace brindle
