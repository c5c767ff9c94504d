#pragma once
// The one way a populated table widget is emptied: every item is taken out
// and destroyed by us, then the row count goes to 0. Columns and header
// items stay. A null table (already destroyed) is left alone.
class QTableWidget;

namespace brindle {

void release_table_items(QTableWidget* table);

} // namespace brindle
