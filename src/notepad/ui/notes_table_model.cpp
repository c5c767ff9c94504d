#include "notepad/ui/notes_table_model.h"

#include "notepad/note_record.h"
#include "notepad/notepad_manager.h"

#include <QString>

#include <array>

namespace brindle {
namespace {

constexpr int kColumns = 3;

} // namespace

NotesTableModel::NotesTableModel(const NotepadManager& store, QObject* parent)
    : QAbstractTableModel(parent), store_(store)
{
    reset();
}

void NotesTableModel::reset()
{
    beginResetModel();
    rows_ = static_cast<int>(store_.notes().size());
    endResetModel();
}

int NotesTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : rows_;
}

int NotesTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumns;
}

QVariant NotesTableModel::data(const QModelIndex& index, int role) const
{
    const Json& notes = store_.notes();
    if (!index.isValid() || index.row() >= rows_ || index.row() >= static_cast<int>(notes.size()))
        return {};
    if (role == Qt::TextAlignmentRole) {
        static constexpr std::array<Qt::Alignment, kColumns> align = {Qt::AlignCenter, Qt::AlignCenter,
                                                                      Qt::AlignLeft | Qt::AlignVCenter};
        return static_cast<int>(align[static_cast<size_t>(index.column())]);
    }
    if (role != Qt::DisplayRole)
        return {};
    const Json& note = notes[static_cast<size_t>(index.row())];
    switch (index.column()) {
    case 0:
        return QString::number(index.row() + 1);
    case 1:
        return note_text(note, "title");
    default:
        return _note_is_locked(note) ? QStringLiteral("**") : note_text(note, "content");
    }
}

QVariant NotesTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= kColumns)
        return QAbstractTableModel::headerData(section, orientation, role);
    static const std::array<QString, kColumns> titles = {QStringLiteral("序号"), QStringLiteral("标题"),
                                                         QStringLiteral("事项")};
    return titles[static_cast<size_t>(section)];
}

} // namespace brindle
