#include "Calendar/core/widgets/table_items.h"

#include <QSignalBlocker>
#include <QTableWidget>

namespace brindle {

void release_table_items(QTableWidget* table)
{
    if (!table)
        return;
    const int rows = table->rowCount();
    const int columns = table->columnCount();
    // Each take would tell the views that one cell changed, and a header
    // sized to its contents measures every row again for each: quadratic
    // in the rows. The rows all go at once below, which the views hear.
    {
        const QSignalBlocker quiet(table->model());
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < columns; ++c)
                delete table->takeItem(r, c);
        }
    }
    table->setRowCount(0);
}

} // namespace brindle
