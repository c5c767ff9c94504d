#include "uiset/system_tab.h"

#include "Calendar/core/color_contrast.h"
#include "Calendar/core/config.h"
#include "Calendar/core/crash_log.h"
#include "Calendar/core/data_paths.h"
#include "Calendar/core/dpi_scale.h"
#include "Calendar/core/save_failure_text.h"
#include "Calendar/core/widgets/dialog_enter_keys.h"
#include "Calendar/core/widgets/setting_save.h"
#include "Calendar/core/widgets/widget_style_sheet.h"
#include "Calendar/core/window_config.h"
#include "Calendar/core/widgets/zh_dialogs.h"
#include "platform/dir_listing.h"
#include "uiset/cloud_sync_port.h"
#include "uiset/setting_values.h"
#include "uiset/style_settings_theme.h"
#include "uiset/ui_set.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <system_error>

namespace brindle {
namespace {

// The sound test button in its idle orange or its playing red, kept where
// it reads on the group's ground, else in its nearest shade that does.
QString test_button_style(const QColor& ink, const QString& ground)
{
    const QString c = _readable_ink(ink, QColor(ground)).name();
    return QStringLiteral(
               "QPushButton { color: %1; border: 1px solid %1; border-radius: 4px; padding: 5px 15px; "
               "background-color: transparent; }QPushButton:hover { background-color: rgba(%2, %3, %4, 0.15); }")
        .arg(c)
        .arg(ink.red())
        .arg(ink.green())
        .arg(ink.blue());
}

const QStringList kIconExts = {QStringLiteral(".ico"), QStringLiteral(".png"), QStringLiteral(".bmp"),
                               QStringLiteral(".jpg"), QStringLiteral(".jpeg")};

bool has_ext(const QString& name, const QStringList& exts)
{
    const QString lower = name.toLower();
    return std::any_of(exts.begin(), exts.end(), [&](const QString& e) { return lower.endsWith(e); });
}

QString normalised(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath()).toCaseFolded();
}

} // namespace

QString SystemTab::music_dir()
{
    return data_file(QStringLiteral("music"));
}
QString SystemTab::icon_dir()
{
    return data_file(QStringLiteral("icon"));
}

void SystemTab::settings_reload(UiSet& ui, UiSetHost& host)
{
    host.host_config().reload();
    host.host_window_config().reload();
    // The whole look follows the new settings, as at a start: the title
    // bar, weekday header and window ground too, not only the cells, over
    // turns of their own. The ground's restyle runs apply_styles, which
    // redraws the month grid after it.
    ui.restyle(kRestyleGround);
}

QStringList SystemTab::settings_files()
{
    return {config_file(), window_config_file(), file_search_settings_file(), file_manage_settings_file()};
}

SystemTab::SystemTab(const StyleDialogContext& ctx) : ctx_(ctx)
{
    // The five groups are taller than the dialog on small screens: scroll
    // rather than squeeze the notes out of sight.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget;
    auto* page = new QVBoxLayout(content);
    scroll->setWidget(content);
    outer->addWidget(scroll);
    const QString hint_css = QStringLiteral("color: %1; font-size: %2px; padding: %3px;")
                                 .arg(_readable_ink(QColor(ctx_.th.at("hint")), QColor(ctx_.th.at("box_bg"))).name())
                                 .arg(_spx(12));
    auto group = [&](const char* title) {
        auto* g = new QGroupBox(QString::fromUtf8(title));
        set_widget_style_sheet(g, ctx_.groupbox_style);
        page->addWidget(g);
        return g;
    };
    // The hints quote file and folder names: plain text.
    auto hint = [&](const QString& text, int padding) {
        auto* l = new QLabel(text);
        l->setTextFormat(Qt::PlainText);
        l->setWordWrap(true);
        set_widget_style_sheet(l, hint_css.arg(padding));
        return l;
    };
    auto button = [](const char* text, const char* name) {
        auto* b = new QPushButton(QString::fromUtf8(text));
        b->setObjectName(QString::fromLatin1(name));
        b->setCursor(Qt::PointingHandCursor);
        return b;
    };

    // 系统设置
    auto* sys_form = new QFormLayout(group("系统设置"));
    auto_start_check_ = new QCheckBox(QStringLiteral("开机自动启动"));
    auto_start_check_->setObjectName(QStringLiteral("auto_start_check"));
    auto_start_check_->setChecked(ctx_.host.check_auto_start_status());
    connect(auto_start_check_, &QCheckBox::toggled, this, [this](bool checked) {
        // A change that could not be made is taken back, so the box tells the truth.
        if (!ctx_.host.on_auto_start_toggled(checked)) {
            const QSignalBlocker block(auto_start_check_);
            auto_start_check_->setChecked(!checked);
        }
    });
    sys_form->addRow(QString(), auto_start_check_);
    sys_form->addRow(QString(), hint(QStringLiteral("💡 提示：开启后，程序将在开机时自动运行"), 2));

    // 提醒音乐设置
    auto* music_form = new QFormLayout(group("提醒音乐设置"));
    auto* music_row = new QHBoxLayout;
    music_row->addWidget(new QLabel(QStringLiteral("选择音乐:")));
    music_combo_ = new QComboBox;
    music_combo_->setObjectName(QStringLiteral("music_combo"));
    music_combo_->setMinimumWidth(220);
    music_row->addWidget(music_combo_);
    music_row->addStretch();
    auto* music_refresh = button("刷新", "music_refresh_btn");
    music_row->addWidget(music_refresh);
    test_music_btn_ = button("测试播放", "test_music_btn");
    set_widget_style_sheet(test_music_btn_, test_button_style(QColor(255, 152, 0), ctx_.th.at("box_bg")));
    music_row->addWidget(test_music_btn_);
    music_form->addRow(QString(), music_row);
    music_path_label_ = new QLabel;
    music_path_label_->setObjectName(QStringLiteral("music_path_label"));
    music_path_label_->setTextFormat(Qt::PlainText);
    music_form->addRow(QString(), music_path_label_);
    music_dir_note_ = hint(QString(), 3);
    music_dir_note_->setObjectName(QStringLiteral("music_dir_note"));
    music_form->addRow(QString(), music_dir_note_);
    make_music_dir();
    show_music_name(json_text(ctx_.host.host_config().get("reminder_music_file")));
    fill_music_combo();
    connect(music_combo_, &QComboBox::currentIndexChanged, this, [this](int i) { on_music_selected(i); });
    connect(music_refresh, &QPushButton::clicked, this, [this] { refresh_music_list(); });
    connect(test_music_btn_, &QPushButton::clicked, this, [this] { toggle_test_music(); });
    ctx_.host.watch_reminder_sound(
        test_music_btn_, [this] { show_test_idle(QStringLiteral("测试播放")); },
        [this] { show_test_idle(QStringLiteral("无可用音频设备")); },
        [this](const QString& why) {
            if (test_music_btn_->text() != QStringLiteral("停止播放"))
                return; // another sound's news
            show_test_idle(QStringLiteral("测试播放"));
            ZhMessageBox::warning(ctx_.dialog, QStringLiteral("提示"),
                                  QStringLiteral("播放音乐失败，请检查音乐文件是否有效（%1）").arg(why));
        });
    music_form->addRow(
        QString(),
        hint(QStringLiteral("💡 支持格式：WAV、MP3、M4A、FLAC\n将音乐文件放入 CData/music 目录即可自动识别"), 5));

    // 程序图标设置
    QDir().mkpath(icon_dir());
    auto* icon_form = new QFormLayout(group("程序图标设置"));
    auto* icon_row = new QHBoxLayout;
    icon_row->addWidget(new QLabel(QStringLiteral("选择图标:")));
    icon_combo_ = new QComboBox;
    icon_combo_->setObjectName(QStringLiteral("icon_combo"));
    icon_combo_->setMinimumWidth(200);
    icon_combo_->setIconSize(QSize(16, 16));
    icon_row->addWidget(icon_combo_);
    icon_preview_ = new QLabel;
    icon_preview_->setObjectName(QStringLiteral("icon_preview"));
    icon_preview_->setFixedSize(26, 26);
    icon_preview_->setAlignment(Qt::AlignCenter);
    set_widget_style_sheet(icon_preview_,
                           QStringLiteral("border: 1px solid %1; border-radius: 3px; background: %2; font-size: 10px;")
                               .arg(ctx_.th.at("box_border"), ctx_.th.at("field_bg")));
    icon_row->addWidget(icon_preview_);
    icon_row->addStretch();
    auto* icon_refresh = button("刷新", "icon_refresh_btn");
    icon_refresh->setToolTip(QStringLiteral("重新扫描 CData/icon 目录"));
    auto* open_dir = button("打开目录", "icon_open_dir_btn");
    open_dir->setToolTip(QStringLiteral("打开 CData/icon，把自己准备的图标放进去后点「刷新」"));
    auto* reset = button("恢复默认", "icon_reset_btn");
    icon_row->addWidget(icon_refresh);
    icon_row->addWidget(open_dir);
    icon_row->addWidget(reset);
    icon_form->addRow(QString(), icon_row);
    icon_note_ = hint(QStringLiteral("💡 支持 ICO / PNG 图标；把文件放进 CData/icon "
                                     "目录，点「刷新」即可看到。选择后立即生效，下次启动仍然有效。"),
                      3);
    icon_note_->setObjectName(QStringLiteral("icon_note"));
    icon_form->addRow(QString(), icon_note_);
    connect(icon_combo_, &QComboBox::currentIndexChanged, this, [this](int i) { on_icon_selected(i); });
    connect(icon_refresh, &QPushButton::clicked, this, [this] { _fill_icon_combo(); });
    connect(open_dir, &QPushButton::clicked, this, [this] { _open_icon_dir(); });
    connect(reset, &QPushButton::clicked, this, [this] {
        icon_combo_->setCurrentIndex(0);
        on_icon_selected(0);
    });
    _fill_icon_combo();

    // 提醒弹窗大小
    auto* size_form = new QFormLayout(group("提醒弹窗大小"));
    auto* size_row = new QHBoxLayout;
    auto spin = [&](const char* name, int lo, int hi, const char* key, int fallback) {
        auto* s = new QSpinBox;
        s->setObjectName(QString::fromLatin1(name));
        s->setRange(lo, hi);
        s->setSuffix(QStringLiteral(" px"));
        s->setValue(static_cast<int>(
            std::clamp<long long>(loose_int(ctx_.host.host_config().get(key)).value_or(fallback), lo, hi)));
        connect(s, &QSpinBox::valueChanged, this, [this, key](int v) {
            set_setting_or_tell(ctx_.dialog, ctx_.host.host_config(), key, v, QStringLiteral("弹窗大小"));
        });
        return s;
    };
    size_row->addWidget(new QLabel(QStringLiteral("弹窗宽度:")));
    size_row->addWidget(spin("width_spin", 300, 800, "popup_width", 500));
    size_row->addStretch();
    size_row->addWidget(new QLabel(QStringLiteral("弹窗高度:")));
    size_row->addWidget(spin("height_spin", 150, 500, "popup_height", 300));
    size_row->addStretch();
    auto* preview_btn = button("预览弹窗", "preview_btn");
    connect(preview_btn, &QPushButton::clicked, this, [this] { ctx_.host.show_preview_popup(); });
    size_row->addWidget(preview_btn);
    size_form->addRow(size_row);

    // 云端数据同步（加密备份）
    auto* sync_row = new QHBoxLayout(group("云端数据同步（加密备份）"));
    auto* up = new QPushButton(QStringLiteral("数据上传"));
    up->setObjectName(QStringLiteral("settings_up_btn"));
    up->setToolTip(QStringLiteral("将本机设置加密后覆盖上传到远程数据库"));
    auto* down = new QPushButton(QStringLiteral("数据下载"));
    down->setObjectName(QStringLiteral("settings_down_btn"));
    down->setToolTip(QStringLiteral("从远程数据库取回密文并覆盖写回本机设置"));
    sync_row->addWidget(up);
    sync_row->addWidget(down);
    keep_enter_off({up, down});
    auto sync = [this](const QString& mode) {
        ctx_.host.cloud_sync()._cloud_sync(mode, QStringLiteral("settings"), settings_files(),
                                           [ui = &ctx_.ui, host = &ctx_.host] { settings_reload(*ui, *host); });
    };
    connect(up, &QPushButton::clicked, this, [sync] { sync(QStringLiteral("upload")); });
    connect(down, &QPushButton::clicked, this, [sync] { sync(QStringLiteral("download")); });
    page->addStretch();
}

// ---------------------------------------------------------------- music

void SystemTab::show_music_name(const QString& path)
{
    music_path_label_->setText(path.isEmpty() ? QStringLiteral("未设置（使用系统提示音）")
                                              : QFileInfo(path).fileName());
}

void SystemTab::fill_music_combo()
{
    music_combo_->clear();
    music_combo_->addItem(QStringLiteral("系统默认提示音"), QString());
    // Listed by the disk's bytes: a name that is not UTF-8 is offered whole.
    const QDir dir(music_dir());
    if (const auto entries = list_dir_in_name_order(music_dir())) {
        for (const DirEntry& entry : *entries)
            if (has_ext(entry.name, REMINDER_MUSIC_EXTS))
                music_combo_->addItem(entry.name, dir.filePath(entry.name));
    }
    const QString current = json_text(ctx_.host.host_config().get("reminder_music_file"));
    if (!current.isEmpty()) {
        for (int i = 0; i < music_combo_->count(); ++i) {
            if (music_combo_->itemData(i).toString() == current) {
                music_combo_->setCurrentIndex(i);
                break;
            }
        }
    }
}

void SystemTab::on_music_selected(int index)
{
    const QString path = index >= 0 ? music_combo_->itemData(index).toString() : QString();
    const QPointer<QWidget> dialog = ctx_.dialog;
    if (!path.isEmpty()) {
        const auto usable = std::make_shared<bool>(false);
        const bool handed = save_setting_or_tell(
            ctx_.dialog, "reminder_music_file", QStringLiteral("提醒音乐"),
            [&] { *usable = ctx_.host.set_reminder_music(path); },
            [dialog, usable, path](bool saved) {
                if (!saved || !dialog)
                    return;
                if (*usable)
                    ZhMessageBox::information(dialog, QStringLiteral("成功"),
                                              QStringLiteral("提醒音乐已更新为：") + QFileInfo(path).fileName());
                else
                    ZhMessageBox::warning(dialog, QStringLiteral("错误"), QStringLiteral("无法加载音乐文件"));
            });
        if (*usable || !handed)
            show_music_name(path);
        return;
    }
    show_music_name(QString());
    ctx_.host.clear_reminder_player_source();
    set_setting_or_tell(ctx_.dialog, ctx_.host.host_config(), "reminder_music_file", "", QStringLiteral("提醒音乐"),
                        [dialog](bool saved) {
                            if (saved && dialog)
                                ZhMessageBox::information(dialog, QStringLiteral("提示"),
                                                          QStringLiteral("已恢复默认提示音"));
                        });
}

void SystemTab::make_music_dir()
{
    // A data folder that cannot be written still lets the tab open: the
    // list then holds the default sound, and the note says why.
    std::error_code error;
    std::filesystem::create_directories(QFile::encodeName(music_dir()).toStdString(), error);
    music_dir_note_->setVisible(static_cast<bool>(error));
    if (error)
        music_dir_note_->setText(QStringLiteral("⚠ 无法创建音乐目录：%1（%2）")
                                     .arg(QDir::toNativeSeparators(music_dir()), write_error_cause(error.value())));
}

void SystemTab::refresh_music_list()
{
    make_music_dir();
    const QSignalBlocker block(music_combo_);
    fill_music_combo();
}

void SystemTab::toggle_test_music()
{
    if (test_music_btn_->text() == QStringLiteral("测试播放")) {
        if (ctx_.host.play_reminder_sound()) {
            test_music_btn_->setText(QStringLiteral("停止播放"));
            set_widget_style_sheet(test_music_btn_, test_button_style(QColor(255, 68, 68), ctx_.th.at("box_bg")));
        } else {
            ZhMessageBox::warning(ctx_.dialog, QStringLiteral("提示"),
                                  QStringLiteral("播放音乐失败，请检查音乐文件是否有效"));
        }
        return;
    }
    ctx_.host.stop_reminder_sound();
    show_test_idle(QStringLiteral("测试播放"));
}

void SystemTab::show_test_idle(const QString& text)
{
    // Only a test that is playing is ended by the player's news.
    if (text != QStringLiteral("测试播放") && test_music_btn_->text() != QStringLiteral("停止播放"))
        return;
    test_music_btn_->setText(text);
    set_widget_style_sheet(test_music_btn_, test_button_style(QColor(255, 152, 0), ctx_.th.at("box_bg")));
}

// ---------------------------------------------------------------- icon

QList<QPair<QString, QString>> SystemTab::_icon_items() const
{
    QList<QPair<QString, QString>> items{{QStringLiteral("软件默认图标"), QString()}};
    const QDir dir(icon_dir());
    if (!dir.exists())
        return items;
    QStringList names = dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Unsorted);
    // Code-point order: upper-case letters before lower-case ones.
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) { return a.toUcs4() < b.toUcs4(); });
    for (const QString& name : names)
        if (has_ext(name, kIconExts))
            items.append({name, dir.filePath(name)});
    return items;
}

void SystemTab::_set_icon_preview(const QString& path)
{
    QPixmap pm = path.isEmpty() ? QPixmap() : QPixmap(path);
    if (pm.isNull() && !path.isEmpty())
        pm = QIcon(path).pixmap(26, 26);
    if (pm.isNull()) {
        icon_preview_->setPixmap(QPixmap());
        icon_preview_->setText(QStringLiteral("默认"));
        return;
    }
    icon_preview_->setText(QString());
    icon_preview_->setPixmap(pm.scaled(24, 24, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

QString SystemTab::_current_icon_abs() const
{
    const QString stored = json_text(ctx_.host.host_config().get("app_icon_file", "")).trimmed();
    if (stored.isEmpty())
        return QString();
    if (QFileInfo(stored).isAbsolute())
        return stored;
    return QFileInfo(QDir(data_dir()).filePath(stored)).absoluteFilePath();
}

void SystemTab::_fill_icon_combo()
{
    const QString cur = _current_icon_abs();
    int selected = 0;
    {
        const QSignalBlocker block(icon_combo_);
        icon_combo_->clear();
        const auto items = _icon_items();
        for (int i = 0; i < items.size(); ++i) {
            icon_combo_->addItem(items[i].first, items[i].second);
            if (!items[i].second.isEmpty() && !cur.isEmpty() && normalised(items[i].second) == normalised(cur))
                selected = i;
        }
        icon_combo_->setCurrentIndex(selected);
    }
    _set_icon_preview(icon_combo_->itemData(selected).toString());
}

void SystemTab::on_icon_selected(int index)
{
    const QString path = index >= 0 ? icon_combo_->itemData(index).toString() : QString();
    bool usable = false;
    // Only the save failed: the icon is shown, the note says it is not kept.
    const QPointer<SystemTab> tab(this);
    const auto not_saved = std::make_shared<bool>(false);
    save_setting_later([&] { usable = ctx_.host.set_app_icon(path); },
                       [tab, path, not_saved](std::exception_ptr error) {
                           if (!error || !tab)
                               return;
                           *not_saved = true;
                           _log_exc(QStringLiteral("setting:app_icon_file"), error);
                           try {
                               std::rethrow_exception(error);
                           } catch (const std::exception& e) {
                               tab->_set_icon_preview(path);
                               tab->icon_note_->setText(setting_not_saved_line(QStringLiteral("程序图标"), e));
                           } catch (...) {
                           }
                       });
    if (*not_saved) // at once
        return;
    if (usable) {
        _set_icon_preview(path);
        const QString name = path.isEmpty() ? QStringLiteral("软件默认图标") : QFileInfo(path).fileName();
        icon_note_->setText(QStringLiteral("💡 已应用：%1\u3000（窗口与任务栏图标已同步）").arg(name));
    } else {
        icon_note_->setText(QStringLiteral("⚠ 无法读取该图标文件，请换一个 .ico / .png 文件"));
    }
}

void SystemTab::_open_icon_dir()
{
    const QString dir = icon_dir();
    if (!QDir().mkpath(dir)) {
        icon_note_->setText(QStringLiteral("⚠ 打开目录失败：%1").arg(QStringLiteral("无法创建目录")));
        return;
    }
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(QDir::cleanPath(dir))))
        icon_note_->setText(QStringLiteral("⚠ 打开目录失败：%1").arg(QStringLiteral("无法启动文件管理器")));
}

} // namespace brindle
