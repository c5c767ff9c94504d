#pragma once
// The result table's delegate: a cell whose in-place editor is open paints
// as plain white, so its own text does not show through the editor's. Cell
// texts are drawn from a cache of laid-out, elided lines: the style's own
// text drawing shapes every visible cell's whole text several times per
// paint, and a refresh pass repaints the whole list.
#include <QFont>
#include <QHash>
#include <QPointer>
#include <QStaticText>
#include <QStyledItemDelegate>

class QAbstractItemView;

namespace brindle {

class EditOpaqueDelegate : public QStyledItemDelegate {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EditOpaqueDelegate)
public:
    explicit EditOpaqueDelegate(QAbstractItemView* view, QObject* parent = nullptr);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Off: the style draws the texts itself (the reference the cache is held to).
    void set_cached_text(bool on) { cached_text_ = on; }

private:
    void draw_text(QPainter* painter, const QStyleOptionViewItem& opt, const QRect& rect) const;
    // The style fills the box with the view's base colour, which the page's
    // transparent table turns into a solid black square.
    void draw_check_box(QPainter* painter, const QStyleOptionViewItem& opt) const;

    QPointer<QAbstractItemView> view_;
    bool cached_text_ = true;
    struct Line {
        QStaticText text;
        QSizeF size;
    };
    mutable QHash<QString, Line> lines_; // key: width, font and text
};

} // namespace brindle
