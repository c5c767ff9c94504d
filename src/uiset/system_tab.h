#pragma once
// The 系统 tab: start with the desktop session, the reminder music, the
// program icon, the reminder pop-up size and the cloud backup of the
// settings files. Every control acts at once.
#include "uiset/style_dialog_context.h"

#include <QList>
#include <QPair>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace brindle {

class SystemTab : public QWidget {
    Q_DISABLE_COPY_MOVE(SystemTab)
public:
    explicit SystemTab(const StyleDialogContext& ctx);

    static QString music_dir();
    static QString icon_dir();
    // The four settings files backed up as the cloud data set "settings".
    static QStringList settings_files();
    // Rereads config.json and window_config.json after a download replaced
    // them and restyles the whole window from them.
    static void settings_reload(UiSet& ui, UiSetHost& host);

    void on_music_selected(int index);
    void refresh_music_list();
    void toggle_test_music();

    QList<QPair<QString, QString>> _icon_items() const;
    void _set_icon_preview(const QString& path);
    QString _current_icon_abs() const;
    void _fill_icon_combo();
    void on_icon_selected(int index);
    void _open_icon_dir();

private:
    // Makes the music folder when it is missing; the note under the list
    // tells a folder that cannot be made.
    void make_music_dir();
    void fill_music_combo();
    void show_music_name(const QString& path);
    // The test button at rest, with `text` ("测试播放", or why nothing plays).
    void show_test_idle(const QString& text);

    StyleDialogContext ctx_;
    QCheckBox* auto_start_check_ = nullptr;
    QComboBox* music_combo_ = nullptr;
    QLabel* music_path_label_ = nullptr;
    QLabel* music_dir_note_ = nullptr;
    QPushButton* test_music_btn_ = nullptr;
    QComboBox* icon_combo_ = nullptr;
    QLabel* icon_preview_ = nullptr;
    QLabel* icon_note_ = nullptr;
};

} // namespace brindle
