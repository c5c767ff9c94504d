#include "schedule_mode/ui/schedule_settings_dialog.h"

#include "Calendar/core/crash_log.h"
#include "Calendar/core/json_values.h"
#include "Calendar/core/pending_settings.h"
#include "Calendar/core/widgets/grid_enter_keys.h"
#include "schedule_mode/course_duration_cache.h"
#include "schedule_mode/default_players.h"
#include "schedule_mode/schedule_constants.h"
#include "schedule_mode/settings_table_layout.h"
#include "schedule_mode/ui/center_combo.h"

#include <QAbstractItemView>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace brindle::schedule_mode {

namespace settings_dialog_detail {

constexpr int kAutoSaveMs = 500;
constexpr int kMinRowHeight = 26;

QString config_text(const Json& cfg, const char* key)
{
    const auto it = cfg.find(key);
    return it != cfg.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

} // namespace settings_dialog_detail

ScheduleSettingsDialog::ScheduleSettingsDialog(ScheduleSettingsHost& host, ScheduleConfig cfg, QWidget* parent)
    : QDialog(parent), host_(host), cfg_(std::move(cfg)), durations_(std::make_unique<CourseDurationCache>())
{
    setWindowTitle(QStringLiteral("课表设置"));
    resize(1460, 620);
    _build_layout();
    _rebuild_table();
}

ScheduleSettingsDialog::~ScheduleSettingsDialog() = default;

QComboBox* ScheduleSettingsDialog::ring_pre_start_combo() const
{
    return ring_pre_start_;
}

QComboBox* ScheduleSettingsDialog::ring_pre_end_combo() const
{
    return ring_pre_end_;
}

void ScheduleSettingsDialog::_build_layout()
{
    using settings_dialog_detail::config_text;
    auto* layout = new QVBoxLayout(this);
    auto* hint = new QLabel(QStringLiteral(
        "首列标题可点选切换「课程 / 事项」；点击星期格设置当天起止时分（可多行 = 多时段，行高自动增高）；"
        "课程目录递归扫描，按目录名 + 文件名排序；课程列表实时显示正在播放/最近播放的文件，播放进度显示已播时长。"));
    hint->setWordWrap(true);
    layout->addWidget(hint);

    QString first = config_text(cfg_, "first_col");
    if (first.isEmpty())
        first = first_col_choices().front();
    table_ = new QTableWidget(0, SETTINGS_COLUMN_COUNT, this);
    table_->setHorizontalHeaderLabels(column_titles(first));
    _setup_table_columns();
    connect(table_->horizontalHeader(), &QHeaderView::sectionClicked, this,
            &ScheduleSettingsDialog::_on_header_clicked);
    connect(table_, &QTableWidget::cellClicked, this, &ScheduleSettingsDialog::_on_cell_clicked);
    connect(table_, &QTableWidget::itemChanged, this, &ScheduleSettingsDialog::_on_table_item_changed);

    auto_save_timer_ = new QTimer(this);
    auto_save_timer_->setSingleShot(true);
    auto_save_timer_->setInterval(settings_dialog_detail::kAutoSaveMs);
    connect(auto_save_timer_, &QTimer::timeout, this, &ScheduleSettingsDialog::_auto_save);
    // The program's close writes an edit the timer still holds back.
    pending_auto_save_ = std::make_unique<PendingSetting>([this] {
        if (auto_save_timer_->isActive()) {
            auto_save_timer_->stop();
            _auto_save();
        }
    });

    table_->setSelectionBehavior(QAbstractItemView::SelectItems);
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    table_->verticalHeader()->setMinimumSectionSize(settings_dialog_detail::kMinRowHeight);
    new GridEnterKeys(table_);
    layout->addWidget(table_, 1);

    auto* rows_bar = new QHBoxLayout;
    add_btn_ = new QPushButton(QStringLiteral("增加一行"), this);
    del_btn_ = new QPushButton(QStringLiteral("删除选中行"), this);
    connect(add_btn_, &QPushButton::clicked, this, &ScheduleSettingsDialog::_add_row);
    connect(del_btn_, &QPushButton::clicked, this, &ScheduleSettingsDialog::_del_row);
    // Enter in a field never adds or deletes a row: 确定 is the default.
    add_btn_->setAutoDefault(false);
    del_btn_->setAutoDefault(false);
    rows_bar->addWidget(add_btn_);
    rows_bar->addWidget(del_btn_);
    rows_bar->addStretch(1);
    layout->addLayout(rows_bar);

    auto* ring_bar = new QHBoxLayout;
    ring_bar->addWidget(new QLabel(QStringLiteral("开始提醒前铃声："), this));
    ring_pre_start_ = _make_ring_combo(config_text(cfg_, PRE_START_RING_KEY));
    ring_pre_start_->setParent(this);
    ring_pre_start_->setMinimumWidth(RING_COMBO_WIDTH);
    ring_pre_start_->setMaximumWidth(RING_COMBO_WIDTH);
    connect(ring_pre_start_, &QComboBox::currentIndexChanged, this,
            &ScheduleSettingsDialog::_on_pre_start_ring_changed);
    ring_bar->addWidget(ring_pre_start_);
    ring_bar->addWidget(new QLabel(QStringLiteral("结束提醒前铃声："), this));
    ring_pre_end_ = _make_ring_combo(config_text(cfg_, PRE_END_RING_KEY));
    ring_pre_end_->setParent(this);
    ring_pre_end_->setMinimumWidth(RING_COMBO_WIDTH);
    ring_pre_end_->setMaximumWidth(RING_COMBO_WIDTH);
    connect(ring_pre_end_, &QComboBox::currentIndexChanged, this, &ScheduleSettingsDialog::_on_pre_end_ring_changed);
    ring_bar->addWidget(ring_pre_end_);
    ring_bar->addSpacing(12);
    ring_bar->addWidget(new QLabel(QStringLiteral("音视频播放器："), this));
    QString player = config_text(cfg_, "video_player").trimmed();
    if (player.isEmpty())
        player = config_text(cfg_, "audio_player").trimmed();
    if (player.isEmpty())
        player = default_video_player();
    if (player.isEmpty())
        player = default_audio_player();
    video_edit_ = new QLineEdit(player, this);
    video_edit_->setPlaceholderText(QStringLiteral("留空 = 用程序内置播放器"));
    connect(video_edit_, &QLineEdit::editingFinished, this, &ScheduleSettingsDialog::_on_player_editing_finished);
    ring_bar->addWidget(video_edit_, 1);
    auto* browse = new QPushButton(QStringLiteral("浏览…"), this);
    connect(browse, &QPushButton::clicked, this, &ScheduleSettingsDialog::_on_pick_video);
    ring_bar->addWidget(browse);
    ring_bar->addStretch(1);
    layout->addLayout(ring_bar);

    auto* bottom = new QHBoxLayout;
    const bool running = json_truthy(cfg_.value("running", Json()));
    run_btn_ = new QPushButton(running ? QStringLiteral("停止") : QStringLiteral("启动"), this);
    connect(run_btn_, &QPushButton::clicked, this, &ScheduleSettingsDialog::_toggle_running);
    bottom->addWidget(run_btn_);
    bottom->addStretch(1);
    import_btn_ = new QPushButton(QStringLiteral("导入"), this);
    import_btn_->setToolTip(QStringLiteral("从 Excel 文件导入完整课表配置（覆盖当前设置）"));
    connect(import_btn_, &QPushButton::clicked, this, &ScheduleSettingsDialog::_on_import);
    export_btn_ = new QPushButton(QStringLiteral("导出"), this);
    export_btn_->setToolTip(QStringLiteral("把完整课表配置导出为 Excel 文件"));
    connect(export_btn_, &QPushButton::clicked, this, &ScheduleSettingsDialog::_on_export);
    close_btn_ = new QPushButton(QStringLiteral("确定"), this);
    close_btn_->setDefault(true);
    connect(close_btn_, &QPushButton::clicked, this, &ScheduleSettingsDialog::_save_and_close);
    bottom->addWidget(import_btn_);
    bottom->addWidget(export_btn_);
    bottom->addWidget(close_btn_);
    layout->addLayout(bottom);
}

void ScheduleSettingsDialog::_setup_table_columns()
{
    QHeaderView* header = table_->horizontalHeader();
    header->setDefaultAlignment(Qt::AlignCenter);
    header->setStretchLastSection(false);
    for (int c = 0; c < table_->columnCount(); ++c)
        header->setSectionResizeMode(c, QHeaderView::Interactive);
    for (int c : FIXED_COLS)
        table_->setColumnWidth(c, FIXED_COL_WIDTH);
    for (int c : DIALOG_COL_SET)
        table_->setColumnWidth(c, DIALOG_COL_WIDTH);
    const int w = std::max(AUTO_COL_MIN, _two_hanzi_width());
    for (int c : FIT_COLS)
        table_->setColumnWidth(c, w);
    table_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    table_->setWordWrap(true);
}

int ScheduleSettingsDialog::_two_hanzi_width() const
{
    if (!table_)
        return AUTO_COL_MIN;
    const QFontMetrics fm = table_->horizontalHeader()->fontMetrics();
    return std::max(AUTO_COL_MIN, 2 * fm.horizontalAdvance(QStringLiteral("汉字")) + TWO_HANZI_PAD);
}

void ScheduleSettingsDialog::_pin_combo_popup(QComboBox* combo) const
{
    if (!combo)
        return;
    if (QAbstractItemView* popup = combo->view())
        popup->setMinimumWidth(DIALOG_POPUP_WIDTH);
    combo->setMaximumWidth(DIALOG_COL_WIDTH);
    combo->setMinimumWidth(0);
}

QTableWidgetItem* ScheduleSettingsDialog::_center(QTableWidgetItem* item)
{
    if (item)
        item->setTextAlignment(Qt::AlignCenter);
    return item;
}

void ScheduleSettingsDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (colw_fitted_once_)
        return;
    colw_fitted_once_ = true;
    // One turn of the event loop later the layout has given the table its
    // real viewport, which the budget prefers.
    QTimer::singleShot(0, this, [this] {
        try {
            _fit_column_widths();
            _fit_row_heights();
        } catch (const std::exception&) {
            _log_exc(QStringLiteral("ScheduleSettingsDialog.showEvent"));
        }
    });
}

Json& ScheduleSettingsDialog::_rows()
{
    if (!cfg_.is_object())
        cfg_ = Json::object();
    Json& rows = cfg_["rows"];
    if (!rows.is_array())
        rows = Json::array();
    return rows;
}

} // namespace brindle::schedule_mode

#include "moc_schedule_settings_dialog.cpp"
