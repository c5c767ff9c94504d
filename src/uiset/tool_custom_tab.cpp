#include "uiset/tool_custom_tab.h"

#include "Calendar/core/config.h"
#include "Calendar/core/dpi_scale.h"
#include "Calendar/core/json_values.h"
#include "Calendar/core/widgets/setting_save.h"
#include "Calendar/core/widgets/widget_style_sheet.h"
#include "uiset/setting_values.h"
#include "uiset/tool_customize.h"
#include "uiset/ui_set.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QVBoxLayout>

namespace brindle {
namespace {

// A stored map, or an empty object when missing, empty or not an object.
Json stored_map(const Config& cfg, const char* key)
{
    const Json v = cfg.get(key, Json::object());
    return v.is_object() ? v : Json::object();
}

} // namespace

ToolCustomTab::ToolCustomTab(const StyleDialogContext& ctx) : ctx_(ctx)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(10);
    const auto& th = ctx_.th;
    auto* hint = new QLabel(QStringLiteral("自定义各工具的显示名称，并控制是否显示。"));
    hint->setWordWrap(true);
    set_widget_style_sheet(hint, QStringLiteral("color: %1; font-size: %2px;").arg(th.at("text")).arg(_spx(14)));
    layout->addWidget(hint);

    const auto& rows = tool_customize();
    tool_table_ = new QTableWidget(static_cast<int>(rows.size()), 3);
    tool_table_->setObjectName(QStringLiteral("tool_table"));
    tool_table_->setHorizontalHeaderLabels(
        {QStringLiteral("工具名称"), QStringLiteral("自定义名称"), QStringLiteral("是否订制")});
    QHeaderView* header = tool_table_->horizontalHeader();
    for (int c = 0; c < 3; ++c)
        header->setSectionResizeMode(c, QHeaderView::Stretch);
    header->setDefaultAlignment(Qt::AlignCenter);
    tool_table_->verticalHeader()->setVisible(false);
    // The table's rules before its cells exist: each cell is styled once.
    set_widget_style_sheet(
        tool_table_,
        QStringLiteral("QTableWidget { border: 1px solid %1; gridline-color: %2; background-color: %3; "
                       "alternate-background-color: %4; color: %5; }"
                       "QTableWidget::item { border-bottom: 1px solid %6; color: %5; }"
                       "QHeaderView::section { border: 1px solid %1; background-color: %7; "
                       "color: %5; padding: 4px; }")
            .arg(th.at("box_border"), th.at("line"), th.at("table_bg"), th.at("table_alt"), th.at("text"),
                 th.at("row_line"), th.at("head_bg")));

    const Config& cfg = ctx_.host.host_config();
    const Json enabled = stored_map(cfg, "tool_enabled");
    const Json names = stored_map(cfg, "tool_custom_name");
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const ToolCustomizeRow& row = rows[r];
        const std::string key = row.bname.toStdString();
        auto* item = new QTableWidgetItem(row.bname);
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        item->setTextAlignment(Qt::AlignCenter);
        if (row.locked)
            item->setToolTip(QStringLiteral("主程序，必须显示，不可关闭"));
        tool_table_->setItem(r, 0, item);

        auto* edit = new QLineEdit(names.contains(key) ? json_text(names[key]) : QString());
        edit->setPlaceholderText(QStringLiteral("默认：") + row.disp);
        edit->setAlignment(Qt::AlignCenter);
        tool_table_->setCellWidget(r, 1, edit);

        auto* combo = new QComboBox;
        combo->addItems({QStringLiteral("是"), QStringLiteral("否")});
        const bool shown = !enabled.contains(key) || json_truthy(enabled[key]);
        combo->setCurrentIndex(row.locked || shown ? 0 : 1);
        combo->setEditable(true);
        combo->lineEdit()->setReadOnly(true);
        combo->lineEdit()->setAlignment(Qt::AlignCenter);
        combo->lineEdit()->setFocusPolicy(Qt::NoFocus);
        if (row.locked)
            combo->setEnabled(false);
        tool_table_->setCellWidget(r, 2, combo);

        connect(edit, &QLineEdit::textChanged, this, [this](const QString&) { _commit_tool_cfg(); });
        connect(combo, &QComboBox::currentTextChanged, this, [this](const QString&) { _commit_tool_cfg(); });
    }
    tool_table_->setFixedHeight(400);
    layout->addWidget(tool_table_);
    layout->addStretch();
}

void ToolCustomTab::_commit_tool_cfg()
{
    Json enabled = Json::object();
    Json names = Json::object();
    const auto& rows = tool_customize();
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const std::string key = rows[r].bname.toStdString();
        auto* combo = qobject_cast<QComboBox*>(tool_table_->cellWidget(r, 2));
        auto* edit = qobject_cast<QLineEdit*>(tool_table_->cellWidget(r, 1));
        enabled[key] = combo ? combo->currentText() == QStringLiteral("是") : true;
        names[key] = edit ? edit->text().trimmed().toStdString() : std::string();
    }
    Config& cfg = ctx_.host.host_config();
    save_setting_or_tell(ctx_.dialog, "tool_custom", QStringLiteral("工具栏自定义"), [&] {
        cfg.put("tool_enabled", std::move(enabled));
        cfg.set("tool_custom_name", std::move(names));
    });
    ctx_.host._apply_tool_customization();
}

} // namespace brindle
