#include "file_extract/fm_cell.h"

#include "file_extract/fm_table_model.h"

namespace brindle {

QString FMCell::text() const
{
    return m_->cell(row_, col_);
}

void FMCell::setText(const QString& t) const
{
    m_->set_cell(row_, col_, t);
}

QVariant FMCell::data(int role) const
{
    return role == Qt::UserRole ? QVariant(m_->path_of(row_)) : QVariant();
}

void FMCell::setData(int role, const QVariant& value) const
{
    if (role == Qt::UserRole)
        m_->set_path(row_, value.toString());
}

QFont FMCell::font() const
{
    return m_->link_font();
}

} // namespace brindle
