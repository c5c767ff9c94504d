#pragma once
// Enter in a dialog's grid stays in the grid: on a cell it opens the cell's
// editor when the cell is editable, in an open editor or a cell's own widget
// it commits there, and it never reaches the dialog's default button (which
// would add or delete rows). Owned by the grid it watches.
#include <QObject>

class QAbstractItemView;

namespace brindle {

class GridEnterKeys : public QObject {
    Q_DISABLE_COPY_MOVE(GridEnterKeys)
public:
    explicit GridEnterKeys(QAbstractItemView* view);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAbstractItemView* view_;
};

} // namespace brindle
