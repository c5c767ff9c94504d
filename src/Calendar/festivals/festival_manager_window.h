#pragma once
// "自定义节日管理": the user's custom festivals, one row each with its
// position, name, kind and date rule in words. Rows carry the record id, so
// edit and delete always act on the record shown, whatever the list did
// meanwhile; a damaged record is listed with "?" and can still be deleted.
#include "Calendar/core/json_io.h"

#include <QDialog>
#include <optional>

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace brindle {

class FestivalDialogs;
class FestivalHost;

class FestivalManagerWindow : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FestivalManagerWindow)
public:
    FestivalManagerWindow(FestivalHost& host, FestivalDialogs& dialogs);

    // The widgets the tests look at and click; the pointers stay the window's.
    struct Widgets {
        QTreeWidget* tree = nullptr;
        QPushButton* add_btn = nullptr;
        QPushButton* edit_btn = nullptr;
        QPushButton* del_btn = nullptr;
        QPushButton* top_btn = nullptr;
        QPushButton* bottom_btn = nullptr;
        QPushButton* settings_btn = nullptr;
        QPushButton* fest_up_btn = nullptr;
        QPushButton* fest_down_btn = nullptr;
        QPushButton* close_btn = nullptr;
    };
    const Widgets& widgets() const { return ui_; }

private:
    void refresh_tree();
    void add_festival();
    void edit_festival();
    void edit_festival_by_item(QTreeWidgetItem* item);
    void del_festival();

    std::optional<Json> record_of(QTreeWidgetItem* item) const;
    void edit_record(const Json& record);
    std::function<void()> after_festival_edit();

    Widgets ui_;
    FestivalHost& host_;
    FestivalDialogs& dialogs_;
};

} // namespace brindle
