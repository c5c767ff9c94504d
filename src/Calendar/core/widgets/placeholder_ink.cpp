#include "Calendar/core/widgets/placeholder_ink.h"

#include "Calendar/core/color_contrast.h"

#include <QEvent>
#include <QPalette>
#include <QWidget>

namespace brindle {
namespace {

// Puts the hint's colour back whenever a restyle has set the box's palette anew.
class PlaceholderKeeper : public QObject {
    Q_DISABLE_COPY_MOVE(PlaceholderKeeper)
public:
    static constexpr const char* kName = "placeholder_keeper";

    explicit PlaceholderKeeper(QWidget* box) : QObject(box), box_(box)
    {
        setObjectName(QLatin1String(kName));
        box->installEventFilter(this);
    }

    void set_color(const QColor& color)
    {
        color_ = color;
        apply();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == box_ && (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange))
            apply();
        return false;
    }

private:
    void apply()
    {
        if (box_->palette().color(QPalette::PlaceholderText) == color_)
            return;
        QPalette palette = box_->palette();
        palette.setColor(QPalette::PlaceholderText, color_);
        box_->setPalette(palette);
    }

    QWidget* box_;
    QColor color_;
};

} // namespace

QColor readable_placeholder_color(const QColor& text, const QColor& ground)
{
    QColor half = text;
    half.setAlpha(128);
    const QColor dim = _readable_ink(half, ground);
    if (_worst_contrast_over_desktops(dim, ground) >= kReadableContrast)
        return dim;
    // On a nearly clear ground no half-strength colour reads over every desktop.
    QColor whole = text;
    whole.setAlpha(255);
    return _readable_ink(whole, ground);
}

void keep_placeholder_color(QWidget* box, const QColor& color)
{
    if (!box)
        return;
    auto* keeper = dynamic_cast<PlaceholderKeeper*>(
        box->findChild<QObject*>(QLatin1String(PlaceholderKeeper::kName), Qt::FindDirectChildrenOnly));
    if (!keeper)
        keeper = new PlaceholderKeeper(box);
    keeper->set_color(color);
}

} // namespace brindle
