#include "file_extract/fm_cell.h"

#include "file_extract/fm_table_model.h"

namespace brindle {

QString FMCell::text() const
{
    return _m->cell(row, col);
}

void FMCell::setText(const QString& t) const
{
    _m->set_cell(row, col, t);
}

QVariant FMCell::data(int role) const
{
    return role == Qt::UserRole ? QVariant(_m->path_of(row)) : QVariant();
}

void FMCell::setData(int role, const QVariant& value) const
{
    if (role == Qt::UserRole)
        _m->set_path(row, value.toString());
}

QFont FMCell::font() const
{
    return _m->link_font();
}

} // namespace brindle
