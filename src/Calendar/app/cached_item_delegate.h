#pragma once
// An item delegate that keeps each painted cell as a picture and draws the
// picture again while text, size, state, font and colours stay, and keeps
// each measured cell size while the same holds. The right panel's rows start
// with colour-emoji marks, whose glyphs the font engine decodes from PNG at
// every draw and at every measurement: a repaint of unchanged rows (hover,
// an expose, a relayout elsewhere) then costs one blit per cell, and sizing
// thousands of rows measures each distinct mark text once.
#include <QFont>
#include <QHash>
#include <QPixmap>
#include <QSize>
#include <QStyledItemDelegate>

namespace brindle {

// Everything of a cell that changes what the style measures for it (a
// restyle of the view changes the rest and empties the store).
struct CachedItemSizeKey {
    QString text;
    int wrap_width = 0; // -1: measured on one line
    int state = 0;
    int features = 0;
    int alignment = 0;
    int layout = 0; // decoration place, elide mode, place in the row
    QFont font;
    bool operator==(const CachedItemSizeKey& o) const
    {
        return text == o.text && wrap_width == o.wrap_width && state == o.state && features == o.features
            && alignment == o.alignment && layout == o.layout && font == o.font;
    }
};
size_t qHash(const CachedItemSizeKey& key, size_t seed = 0) noexcept;

class CachedItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CachedItemDelegate)
public:
    // A widget `parent` is watched: a restyle of it (its own sheet or one
    // above it, its font) drops what was drawn and measured.
    explicit CachedItemDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Pictures drawn and sizes measured so far (for tests of the reuse).
    qsizetype cached_count() const { return pictures_.size(); }
    qsizetype measured_count() const { return sizes_.size(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Enough for two tables of visible rows in their few states; past it the
    // pictures are dropped and drawn anew.
    static constexpr qsizetype kMaxPictures = 512;
    // A full reminder store's rows, each with its own title: a refresh of
    // the same list at the same column widths measures none of them again.
    static constexpr qsizetype kMaxSizes = 32768;
    mutable QHash<QString, QPixmap> pictures_;
    mutable QHash<CachedItemSizeKey, QSize> sizes_;
};

} // namespace brindle
