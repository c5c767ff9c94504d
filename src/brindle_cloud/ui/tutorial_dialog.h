#pragma once
// "使用教程": the built-in tutorials followed by those the cloud service
// publishes, a search over titles and bodies, and the body of the selected
// entry. Entries are found by title, never by row, because filtering moves
// the rows. Bodies are shown as plain text only.
#include <QDialog>
#include <QString>

#include <utility>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QTextEdit;

namespace brindle::cloud {

class TutorialDialog : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TutorialDialog)
public:
    using TutorialRecord = std::pair<QString, QString>; // title, body

    explicit TutorialDialog(QWidget* parent = nullptr);

    // The widgets the tests type into and click; the pointers stay the dialog's.
    struct Widgets {
        QLineEdit* search = nullptr;
        QLabel* count_label = nullptr;
        QListWidget* list = nullptr;
        QTextEdit* content = nullptr;
    };
    const Widgets& widgets() const { return ui_; }

    const std::vector<TutorialRecord>& _items() const { return items_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void _add_item(const QString& title);
    void _refresh();
    void _on_remote(bool ok, const QVariant& res);
    void _show(QListWidgetItem* cur, QListWidgetItem* prev = nullptr);
    void _filter(const QString& text);

    Widgets ui_;
    std::vector<TutorialRecord> items_;
};

// Runs a new tutorial dialog over `parent` modally; returns when it has been closed.
void open_tutorials(QWidget* parent);

} // namespace brindle::cloud
