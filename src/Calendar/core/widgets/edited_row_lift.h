#pragma once

class QHeaderView;

namespace brindle {

// A grid that draws its rows compact raises the row being edited to its natural
// height so the editor fits, and lowers it again when the editor closes.
class EditedRowLift {
public:
    // Both heights positive turn lifting on.
    void set_heights(int natural, int compact);
    int natural() const { return natural_; }
    int compact() const { return compact_; }
    // The raised row, or -1.
    int row() const { return row_; }

    void raise(QHeaderView& rows, int row);
    // Lowers the raised row, if it still exists among `row_count` rows.
    void lower(QHeaderView& rows, int row_count);

private:
    int row_ = -1;
    int natural_ = 0;
    int compact_ = 0;
};

} // namespace brindle
