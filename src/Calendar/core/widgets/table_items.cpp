#include "Calendar/core/widgets/table_items.h"

#include <QTableWidget>

namespace brindle {

void release_table_items(QTableWidget* table)
{
    if (!table)
        return;
    const int rows = table->rowCount();
    const int columns = table->columnCount();
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c)
            delete table->takeItem(r, c);
    }
    table->setRowCount(0);
}

} // namespace brindle
