#pragma once
// An item delegate that keeps each painted cell as a picture and draws the
// picture again while text, size, state, font and colours stay. The right
// panel's rows start with colour-emoji marks, whose glyphs the font engine
// decodes from PNG at every draw; a repaint of unchanged rows (hover, an
// expose, a relayout elsewhere) then costs one blit per cell.
#include <QHash>
#include <QPixmap>
#include <QStyledItemDelegate>

namespace brindle {

class CachedItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CachedItemDelegate)
public:
    explicit CachedItemDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Pictures drawn so far (for tests of the reuse).
    qsizetype cached_count() const { return pictures_.size(); }

private:
    // Enough for two tables of visible rows in their few states; past it the
    // pictures are dropped and drawn anew.
    static constexpr qsizetype kMaxPictures = 512;
    mutable QHash<QString, QPixmap> pictures_;
};

} // namespace brindle
