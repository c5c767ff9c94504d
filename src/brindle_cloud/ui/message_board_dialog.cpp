#include "brindle_cloud/ui/message_board_dialog.h"

#include "Calendar/core/widgets/dialog_enter_keys.h"
#include "Calendar/core/widgets/widget_style_sheet.h"
#include "brindle_cloud/cloud_config.h"
#include "brindle_cloud/cloud_module.h"
#include "brindle_cloud/json_variant.h"
#include "brindle_cloud/message_board_view.h"
#include "brindle_cloud/run_async.h"
#include "brindle_cloud/ui/cloud_dialog_helpers.h"
#include "cloud_api/cloud_api.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

#include <stdexcept>

namespace brindle::cloud {

MessageBoardDialog::MessageBoardDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("留言交流"));
    setMinimumSize(620, 520);
    auto* layout = new QVBoxLayout(this);

    auto* filter_row = new QHBoxLayout;
    filter_row->addWidget(new QLabel(QStringLiteral("查看：")));
    ui_.filter_combo = new QComboBox;
    ui_.filter_combo->addItems({QStringLiteral("全部留言"), QStringLiteral("我的留言"), QStringLiteral("仅未回复"),
                                QStringLiteral("仅已回复")});
    filter_row->addWidget(ui_.filter_combo);
    filter_row->addStretch();
    ui_.count_label = new QLabel;
    set_widget_style_sheet(ui_.count_label, QStringLiteral("color:#888; font-size:12;"));
    filter_row->addWidget(ui_.count_label);
    layout->addLayout(filter_row);

    ui_.list = new QListWidget;
    layout->addWidget(ui_.list, 1);

    auto* type_row = new QHBoxLayout;
    type_row->addWidget(new QLabel(QStringLiteral("留言类型：")));
    ui_.msg_type = new QComboBox;
    ui_.msg_type->addItems(
        {QStringLiteral("留言"), QStringLiteral("建议"), QStringLiteral("BUG反馈"), QStringLiteral("好评")});
    type_row->addWidget(ui_.msg_type);
    type_row->addStretch();
    layout->addLayout(type_row);

    ui_.edit = new QTextEdit;
    ui_.edit->setAcceptRichText(false);
    ui_.edit->setPlaceholderText(QStringLiteral("说点什么…（最多 500 字）"));
    ui_.edit->setMaximumHeight(90);
    layout->addWidget(ui_.edit);

    auto* buttons = new QHBoxLayout;
    ui_.send_btn = new QPushButton(QStringLiteral("发送"));
    ui_.refresh_btn = new QPushButton(QStringLiteral("刷新"));
    buttons->addWidget(ui_.send_btn);
    buttons->addWidget(ui_.refresh_btn);
    layout->addLayout(buttons);

    // A message goes out on a click only; Enter in the list does nothing.
    keep_enter_off({ui_.send_btn});
    enter_runs({ui_.list});
    connect(ui_.filter_combo, &QComboBox::currentIndexChanged, this, [this](int) { _render(); });
    connect(ui_.send_btn, &QPushButton::clicked, this, [this] { _send(); });
    connect(ui_.refresh_btn, &QPushButton::clicked, this, [this] { _refresh(); });
    _refresh();
}

void MessageBoardDialog::show_single_row(const QString& text)
{
    ui_.list->clear();
    ui_.list->addItem(text);
}

void MessageBoardDialog::_refresh()
{
    if (!has_cloud_api()) {
        show_single_row(QStringLiteral("云服务不可用，无法加载留言。"));
        return;
    }
    show_single_row(QStringLiteral("正在加载…"));
    const int seq = ++load_seq_;
    run_async(
        this, [] { return json_variant(cloud_api::call("msg_list")); },
        [this, seq](bool ok, const QVariant& res) {
            if (seq == load_seq_)
                _on_refresh(ok, res);
        });
}

void MessageBoardDialog::_on_refresh(bool ok, const QVariant& res)
{
    if (!ok) {
        show_single_row(QStringLiteral("加载失败：%1").arg(res.toString()));
        return;
    }
    const std::optional<std::vector<Json>> rows = message_rows(variant_json(res));
    if (!rows) {
        show_single_row(QStringLiteral("加载失败：服务端返回的留言格式不正确"));
        return;
    }
    msgs_ = *rows;
    _render();
}

void MessageBoardDialog::_render()
{
    const MessageBoardView view = compose_message_board(
        msgs_, static_cast<MessageFilter>(std::max(0, ui_.filter_combo->currentIndex())), get_account());
    ui_.list->clear();
    ui_.count_label->setText(view.count_text);
    QFont reply_font = QApplication::font();
    reply_font.setItalic(true);
    for (const MessageBoardLine& line : view.lines) {
        auto* item = new QListWidgetItem(line.text);
        if (line.kind != MessageBoardLine::Kind::note)
            item->setTextAlignment(Qt::AlignLeft);
        if (line.mine)
            item->setForeground(QColor(0x1a, 0x7f, 0x37));
        if (line.kind == MessageBoardLine::Kind::reply) {
            item->setFont(reply_font);
            item->setForeground(QColor(0x1a, 0x73, 0xe8));
        }
        ui_.list->addItem(item);
    }
}

void MessageBoardDialog::_send()
{
    QString content = ui_.edit->toPlainText().trimmed();
    if (content.isEmpty()) {
        _warn(this, QStringLiteral("提示"), QStringLiteral("留言内容不能为空"));
        return;
    }
    content = cut_to_code_points(content, MAX_MESSAGE_CODE_POINTS);
    const QString type = ui_.msg_type->currentText();
    ui_.send_btn->setEnabled(false);
    run_async(
        this,
        [content, type] {
            if (!has_cloud_api())
                throw std::runtime_error("云服务模块缺失，无法发送留言。");
            cloud_api::call("msg_add", Json{{"content", content.toStdString()}, {"type", type.toStdString()}});
            return QVariant();
        },
        [this](bool ok, const QVariant& res) { _on_sent(ok, res); });
}

void MessageBoardDialog::_on_sent(bool ok, const QVariant& res)
{
    ui_.send_btn->setEnabled(true);
    if (!ok) {
        _err(this, QStringLiteral("发送失败"), res.toString());
        return;
    }
    ui_.edit->clear();
    _refresh();
}

void MessageBoardDialog::closeEvent(QCloseEvent* event)
{
    cancel_workers(this);
    QDialog::closeEvent(event);
}

void open_messages(QWidget* parent)
{
    _show_modal(new MessageBoardDialog(parent));
}

} // namespace brindle::cloud

#include "moc_message_board_dialog.cpp"
