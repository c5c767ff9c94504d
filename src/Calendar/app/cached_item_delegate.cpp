#include "Calendar/app/cached_item_delegate.h"

#include <QEvent>
#include <QPainter>
#include <QWidget>

#include <utility>

namespace brindle {

namespace {

// Everything that changes what the style draws for one cell.
QString cached_item_picture_key(const QStyleOptionViewItem& opt, qreal dpr)
{
    const QStyle::State drawn_state = opt.state
        & (QStyle::State_Selected | QStyle::State_MouseOver | QStyle::State_HasFocus | QStyle::State_Enabled
           | QStyle::State_Active);
    const QString sheet = opt.widget ? opt.widget->styleSheet() : QString();
    return QStringLiteral("%1|%2x%3|%4|%5|%6|%7|%8|%9")
        .arg(opt.text)
        .arg(opt.rect.width())
        .arg(opt.rect.height())
        .arg(int(drawn_state))
        .arg(opt.font.key())
        .arg(opt.palette.cacheKey())
        .arg(int(opt.displayAlignment) | (int(opt.features) << 16))
        .arg(dpr)
        .arg(::qHash(sheet) ^ ::qHash(opt.backgroundBrush.color().rgba()));
}

// A wrapped text is laid out at the cell's width; a cell without height is
// measured on one line.
CachedItemSizeKey cached_item_size_key(const QStyleOptionViewItem& opt)
{
    const bool wraps = (opt.features & QStyleOptionViewItem::WrapText) && opt.rect.isValid();
    return CachedItemSizeKey{opt.text,
                             wraps ? opt.rect.width() : -1,
                             int(opt.state),
                             int(opt.features),
                             int(opt.displayAlignment),
                             int(opt.decorationPosition) | (int(opt.textElideMode) << 4)
                                 | (int(opt.viewItemPosition) << 8),
                             opt.font};
}

} // namespace

size_t qHash(const CachedItemSizeKey& key, size_t seed) noexcept
{
    return qHashMulti(seed, key.text, key.wrap_width, key.state, key.features, key.alignment, key.layout, key.font);
}

CachedItemDelegate::CachedItemDelegate(QObject* parent) : QStyledItemDelegate(parent)
{
    if (parent && parent->isWidgetType())
        parent->installEventFilter(this);
}

bool CachedItemDelegate::eventFilter(QObject* watched, QEvent* event)
{
    // The base filter is for editors only: it would take the view's own Tab
    // and Escape keys for an editor's.
    if (watched != parent())
        return QStyledItemDelegate::eventFilter(watched, event);
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange) {
        pictures_.clear();
        sizes_.clear();
    }
    return false;
}

void CachedItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    // Icons, check boxes and tiny cells go the ordinary way.
    if (opt.rect.isEmpty() || !opt.icon.isNull() || (opt.features & QStyleOptionViewItem::HasCheckIndicator)) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const QString key = cached_item_picture_key(opt, dpr);
    auto found = pictures_.constFind(key);
    if (found == pictures_.constEnd()) {
        if (pictures_.size() >= kMaxPictures)
            pictures_.clear();
        QPixmap picture(opt.rect.size() * dpr);
        picture.setDevicePixelRatio(dpr);
        picture.fill(Qt::transparent);
        {
            QPainter p(&picture);
            QStyleOptionViewItem at_origin = option;
            at_origin.rect = QRect(QPoint(0, 0), opt.rect.size());
            QStyledItemDelegate::paint(&p, at_origin, index);
        }
        found = pictures_.insert(key, picture);
    }
    painter->drawPixmap(opt.rect.topLeft(), *found);
}

QSize CachedItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    // Icons, check boxes and sizes the model gives go the ordinary way.
    if (!opt.icon.isNull() || (opt.features & QStyleOptionViewItem::HasCheckIndicator)
        || index.data(Qt::SizeHintRole).isValid())
        return QStyledItemDelegate::sizeHint(option, index);
    CachedItemSizeKey key = cached_item_size_key(opt);
    auto found = sizes_.constFind(key);
    if (found == sizes_.constEnd()) {
        if (sizes_.size() >= kMaxSizes)
            sizes_.clear();
        found = sizes_.insert(std::move(key), QStyledItemDelegate::sizeHint(option, index));
    }
    return *found;
}

} // namespace brindle

#include "moc_cached_item_delegate.cpp"
