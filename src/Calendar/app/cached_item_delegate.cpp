#include "Calendar/app/cached_item_delegate.h"

#include <QPainter>
#include <QWidget>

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
        .arg(qHash(sheet) ^ qHash(opt.backgroundBrush.color().rgba()));
}

} // namespace

CachedItemDelegate::CachedItemDelegate(QObject* parent) : QStyledItemDelegate(parent) { }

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

} // namespace brindle

#include "moc_cached_item_delegate.cpp"
