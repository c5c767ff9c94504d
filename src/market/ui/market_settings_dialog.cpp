#include "market/ui/market_settings_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>

#include <utility>
#include <vector>

#include "Calendar/core/widgets/dialog_exec.h"
#include "Calendar/core/widgets/widget_style_sheet.h"
#include "Calendar/core/widgets/zh_dialogs.h"
#include "market/market_page_files.h"

namespace brindle {

namespace market_settings_dialog {

const std::pair<const char*, const char*> kColourRows[] = {{"上涨颜色（红）", "up_color"},
                                                           {"下跌颜色（绿）", "down_color"},
                                                           {"列表文字颜色", "text_color"},
                                                           {"列表背景颜色", "bg_color"},
                                                           {"表头文字颜色", "header_color"}};
const std::pair<int, const char*> kSwitchableColumns[] = {{0, "置顶"}, {2, "曲线"}, {3, "代码"}, {4, "现价"},
                                                          {6, "涨跌"}, {7, "换手"}, {8, "量比"}, {9, "删除"}};

QString colour_of(const Json& settings, const char* key)
{
    const auto it = settings.find(key);
    return it != settings.end() && it->is_string() ? QString::fromStdString(it->get<std::string>())
                                                   : QStringLiteral("#000000");
}

void paint_swatch(QPushButton* button, const QString& colour)
{
    set_widget_style_sheet(button, QStringLiteral("background-color: %1; border: 1px solid #999;").arg(colour));
}

bool flag_of(const Json& settings, const char* key)
{
    const auto it = settings.find(key);
    return it == settings.end() || !it->is_boolean() || it->get<bool>();
}

} // namespace market_settings_dialog

bool run_market_settings_dialog(QWidget* parent, Json& settings)
{
    using namespace market_settings_dialog;
    auto* dialog = new QDialog(parent);
    dialog->setWindowTitle(QStringLiteral("Market 设置"));
    dialog->setMinimumWidth(460);
    auto* form = new QFormLayout(dialog);

    for (const auto& [label, key] : kColourRows) {
        auto* button = new QPushButton;
        button->setFixedSize(64, 24);
        button->setCursor(Qt::PointingHandCursor);
        paint_swatch(button, colour_of(settings, key));
        QObject::connect(button, &QPushButton::clicked, dialog, [&settings, button, dialog, key = key] {
            const QColor picked = _zh_get_color(QColor(colour_of(settings, key)), dialog);
            if (!picked.isValid())
                return;
            settings[key] = picked.name().toStdString();
            paint_swatch(button, picked.name());
        });
        form->addRow(QString::fromUtf8(label), button);
    }
    auto* curve = new QCheckBox(QStringLiteral("显示价格曲线列"));
    curve->setChecked(flag_of(settings, "show_curve"));
    form->addRow(curve);
    auto* hover = new QCheckBox(QStringLiteral("悬停显示图表（名称列→K线，价格曲线列→分时图）"));
    hover->setChecked(flag_of(settings, "hover_chart"));
    form->addRow(hover);
    form->addRow(new QLabel(QStringLiteral("列显示（名称/涨跌幅始终显示）")));
    std::vector<std::pair<int, QCheckBox*>> columns;
    for (const auto& [column, label] : kSwitchableColumns) {
        auto* box = new QCheckBox(QString::fromUtf8(label));
        box->setChecked(market_column_visible(settings, column));
        form->addRow(box);
        columns.emplace_back(column, box);
    }
    auto* period = new QComboBox;
    period->addItems({QStringLiteral("3秒"), QStringLiteral("5秒"), QStringLiteral("10秒"), QStringLiteral("30秒"),
                      QStringLiteral("60秒")});
    period->setCurrentIndex(market_interval_index(settings));
    form->addRow(QStringLiteral("刷新间隔"), period);
    auto* buttons = _zh_buttonbox(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel));
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    form->addRow(buttons);

    if (exec_dialog(dialog) != QDialog::Accepted)
        return false;
    settings["show_curve"] = curve->isChecked();
    settings["hover_chart"] = hover->isChecked();
    settings["interval"] = period->currentIndex();
    Json visible = Json::object();
    for (const auto& [column, box] : columns)
        visible[std::to_string(column)] = box->isChecked();
    settings["cols_visible"] = std::move(visible);
    return true;
}

} // namespace brindle
