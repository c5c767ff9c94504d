// The page's colours: the table's from the settings, the controls' from the
// tools accent.
#include "market/ui/market_page.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>

#include "Calendar/core/color_contrast.h"
#include "Calendar/core/widgets/placeholder_ink.h"
#include "Calendar/core/widgets/tool_page_style.h"
#include "Calendar/core/widgets/widget_style_sheet.h"

namespace brindle {

QColor MarketPage::setting_color(const char* key, const char* fallback) const
{
    const auto it = settings_.find(key);
    const QColor c(it != settings_.end() && it->is_string() ? QString::fromStdString(it->get<std::string>())
                                                            : QString::fromLatin1(fallback));
    return c.isValid() ? c : QColor(QString::fromLatin1(fallback));
}

void MarketPage::apply_table_style()
{
    const QColor bg = setting_color("bg_color", "#ffffff");
    const QString text = _contrast_text(bg, setting_color("text_color", "#333333"));
    const QString head = _contrast_text(bg, setting_color("header_color", "#333333"));
    // Table and header on bg; cell text in the text colour; border, grid,
    // header text and header borders in the header colour.
    set_widget_style_sheet(table_,
                           QStringLiteral("QTableWidget { background-color: %1; border: 1px solid %2;"
                                          " border-radius: 0px; gridline-color: %2; color: %3; }"
                                          " QTableWidget QTableCornerButton::section { background-color: %1;"
                                          " border: 1px solid %2; border-radius: 0px; }"
                                          " QHeaderView::section { background-color: %1; color: %2;"
                                          " border: 1px solid %2; border-radius: 0px; font-weight: normal;"
                                          " padding: 0px; }")
                               .arg(bg.name(), head, text));
    set_widget_style_sheet(search_list_,
                           QStringLiteral("QListWidget { background-color: %1; border: 1px solid %2;"
                                          " border-radius: 4px; color: %3; max-height: 180px; }"
                                          " QListWidget::item { padding: 4px 8px; }"
                                          " QListWidget::item:hover { background-color: rgba(74,134,255,0.18); }")
                               .arg(bg.name(), head, text));
}

void MarketPage::apply_theme(const QColor& accent_in)
{
    const QColor accent = accent_in.isValid() ? accent_in : QColor(Qt::black);
    QColor hover = accent;
    hover.setAlphaF(0.12);
    const QString hover_css =
        QStringLiteral("rgba(%1,%2,%3,0.12)").arg(hover.red()).arg(hover.green()).arg(hover.blue());
    const QString button = QStringLiteral("QPushButton { padding: 5px 12px; border: 1px solid %1; border-radius: 4px;"
                                          " background-color: transparent; color: %1; }"
                                          " QPushButton:hover { background-color: %2; }")
                               .arg(accent.name(), hover_css);
    for (QPushButton* b : {search_btn_, refresh_btn_, import_btn_, export_btn_, settings_btn_})
        if (b)
            set_widget_style_sheet(b, button);
    const QString plain = QStringLiteral("color: %1; background-color: transparent;").arg(accent.name());
    // The box is drawn in the accent too: the platform's own box vanishes on
    // the translucent tools background. Checked, it holds a filled square.
    set_widget_style_sheet(auto_chk_,
                           QStringLiteral("QCheckBox { %1 }"
                                          " QCheckBox::indicator { width: 12px; height: 12px;"
                                          " border: 1px solid %2; border-radius: 3px; padding: 2px;"
                                          " background-color: transparent; }"
                                          " QCheckBox::indicator:checked { background-color: %2;"
                                          " background-clip: content; }")
                               .arg(plain, accent.name()));
    set_widget_style_sheet(status_, plain);
    set_widget_style_sheet(search_edit_,
                           QStringLiteral("QLineEdit { border: 1px solid %1; border-radius: 4px;"
                                          " padding: 5px 8px; background-color: #ffffff; color: #333333; }"
                                          " QLineEdit:focus { border-color: %1; }")
                               .arg(accent.name()));
    keep_placeholder_color(search_edit_, readable_placeholder_color(QColor(0x33, 0x33, 0x33), Qt::white));
}

void MarketPage::restyle(const ToolPageStyle& style)
{
    apply_theme(style.text);
}

} // namespace brindle
