#pragma once
// The 皮肤 tab: the list of skins with a preview, applying a skin and saving
// the current colours as a skin for the rest of the run.
#include "uiset/style_dialog_context.h"

#include <QWidget>

class QLabel;
class QListWidget;
class QListWidgetItem;

namespace brindle {

class SkinTab : public QWidget {
    Q_DISABLE_COPY_MOVE(SkinTab)
public:
    explicit SkinTab(const StyleDialogContext& ctx);

    void on_skin_selected(QListWidgetItem* item);
    void apply_skin();
    void save_current_as_skin();

private:
    void fill_skin_list(const QString& highlighted);

    StyleDialogContext ctx_;
    QListWidget* skin_list_ = nullptr;
    QLabel* preview_label_ = nullptr;
};

} // namespace brindle
