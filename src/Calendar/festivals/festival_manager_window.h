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

    void refresh_tree();
    void add_festival();
    void edit_festival();
    void edit_festival_by_item(QTreeWidgetItem* item);
    void del_festival();

    QTreeWidget* tree_;
    QPushButton* add_btn_;
    QPushButton* edit_btn_;
    QPushButton* del_btn_;
    QPushButton* top_btn_;
    QPushButton* bottom_btn_;
    QPushButton* settings_btn_;
    QPushButton* fest_up_btn_;
    QPushButton* fest_down_btn_;
    QPushButton* close_btn_;

private:
    std::optional<Json> record_of(QTreeWidgetItem* item) const;
    void edit_record(const Json& record);
    std::function<void()> after_festival_edit();

    FestivalHost& host_;
    FestivalDialogs& dialogs_;
};

} // namespace brindle
