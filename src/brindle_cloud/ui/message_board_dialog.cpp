#include "brindle_cloud/ui/message_board_dialog.h"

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
    filter_combo_ = new QComboBox;
    filter_combo_->addItems({QStringLiteral("全部留言"), QStringLiteral("我的留言"), QStringLiteral("仅未回复"),
                             QStringLiteral("仅已回复")});
    filter_row->addWidget(filter_combo_);
    filter_row->addStretch();
    count_label_ = new QLabel;
    set_widget_style_sheet(count_label_, QStringLiteral("color:#888; font-size:12;"));
    filter_row->addWidget(count_label_);
    layout->addLayout(filter_row);

    list_ = new QListWidget;
    layout->addWidget(list_, 1);

    auto* type_row = new QHBoxLayout;
    type_row->addWidget(new QLabel(QStringLiteral("留言类型：")));
    msg_type_ = new QComboBox;
    msg_type_->addItems(
        {QStringLiteral("留言"), QStringLiteral("建议"), QStringLiteral("BUG反馈"), QStringLiteral("好评")});
    type_row->addWidget(msg_type_);
    type_row->addStretch();
    layout->addLayout(type_row);

    edit_ = new QTextEdit;
    edit_->setAcceptRichText(false);
    edit_->setPlaceholderText(QStringLiteral("说点什么…（最多 500 字）"));
    edit_->setMaximumHeight(90);
    layout->addWidget(edit_);

    auto* buttons = new QHBoxLayout;
    send_btn_ = new QPushButton(QStringLiteral("发送"));
    refresh_btn_ = new QPushButton(QStringLiteral("刷新"));
    buttons->addWidget(send_btn_);
    buttons->addWidget(refresh_btn_);
    layout->addLayout(buttons);

    connect(filter_combo_, &QComboBox::currentIndexChanged, this, [this](int) { _render(); });
    connect(send_btn_, &QPushButton::clicked, this, [this] { _send(); });
    connect(refresh_btn_, &QPushButton::clicked, this, [this] { _refresh(); });
    _refresh();
}

void MessageBoardDialog::show_single_row(const QString& text)
{
    list_->clear();
    list_->addItem(text);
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
        msgs_, static_cast<MessageFilter>(std::max(0, filter_combo_->currentIndex())), get_account());
    list_->clear();
    count_label_->setText(view.count_text);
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
        list_->addItem(item);
    }
}

void MessageBoardDialog::_send()
{
    QString content = edit_->toPlainText().trimmed();
    if (content.isEmpty()) {
        _warn(this, QStringLiteral("提示"), QStringLiteral("留言内容不能为空"));
        return;
    }
    content = cut_to_code_points(content, MAX_MESSAGE_CODE_POINTS);
    const QString type = msg_type_->currentText();
    send_btn_->setEnabled(false);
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
    send_btn_->setEnabled(true);
    if (!ok) {
        _err(this, QStringLiteral("发送失败"), res.toString());
        return;
    }
    edit_->clear();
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
