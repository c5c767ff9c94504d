#include "Calendar/backtest/bt_page_theme.h"

#include <QColor>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "Calendar/core/color_contrast.h"
#include "Calendar/core/crash_log.h"
#include "Calendar/core/widgets/widget_style_sheet.h"

namespace brindle {

QString bt_accent_color_name(const Json& title_text_color)
{
    QString text =
        title_text_color.is_string() ? QString::fromStdString(title_text_color.get<std::string>()) : QString();
    if (text.isEmpty())
        text = QStringLiteral("#000000");
    const QColor color(text);
    return color.isValid() ? color.name() : QStringLiteral("#000000");
}

void _bt_apply_theme(const BtThemeWidgets& widgets, const QString& accent, const QString& run_ink)
{
    // The boxes keep the accent as their text; a white ground it cannot be
    // read on turns dark, as the calendar's lists do.
    const QColor white(255, 255, 255);
    const bool reads = _contrast_ratio(QColor(accent), white) >= kReadableContrast;
    const QColor ground = reads || !_is_light_ink(QColor(accent)) ? white : QColor(45, 45, 48);
    const QString combo_css = ground == QColor(255, 255, 255)
        ? QStringLiteral("QComboBox{color:%1;background:#fff;}QComboBox QAbstractItemView{color:%1;}").arg(accent)
        : QStringLiteral("QComboBox{color:%1;background:%2;}QComboBox QAbstractItemView{color:%1;background:%2;}")
              .arg(accent, ground.name());
    const QString line_css = QStringLiteral("QLineEdit{color:#333;background:#fff;border:1px solid %1;}").arg(accent);
    const QString codes_css =
        QStringLiteral("QPlainTextEdit{color:#333;background:#fff;border:1px solid %1;}").arg(accent);
    const QString run_css = QStringLiteral("QPushButton{padding:6px 14px;border:1px solid %1;border-radius:4px;"
                                           "background-color:transparent;color:%1;} QPushButton:hover{background:%2;}")
                                .arg(run_ink.isEmpty() ? accent : run_ink, QStringLiteral("rgba(120,130,255,0.15)"));
    const auto apply = [](QWidget* w, const QString& css) {
        // The sheet a widget already has would only polish it once more.
        if (!w || w->styleSheet() == _tooltip_safe_sheet(css))
            return;
        try {
            set_widget_style_sheet(w, css);
        } catch (const std::exception&) {
            // One widget's failure leaves the others themed.
            _log_exc(QStringLiteral("_bt_apply_theme"));
        }
    };
    for (QComboBox* c : widgets.combos)
        apply(c, combo_css);
    for (QLineEdit* l : widgets.lines)
        apply(l, line_css);
    apply(widgets.codes, codes_css);
    apply(widgets.run, run_css);
}

} // namespace brindle
