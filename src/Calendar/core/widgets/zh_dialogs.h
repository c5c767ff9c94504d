#pragma once
// Standard dialogs with Chinese button texts. The whole program asks through
// these instead of QMessageBox's static boxes, QColorDialog::getColor,
// QFileDialog's and QInputDialog's static getters; each dialog runs through
// exec_dialog, so the test answer hook reaches all of them.
#include <QColor>
#include <QColorDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <array>
#include <utility>

class QDialogButtonBox;
class QWidget;

namespace brindle {

// Standard message-box buttons with their texts, in the order boxes add them.
extern const std::array<std::pair<QMessageBox::StandardButton, const char*>, 14> _BTN_ZH;

// Builds a box with `buttons` (those in _BTN_ZH, in its order, with Chinese
// texts), runs it and returns the standard button that closed it.
int _zh_msgbox(QMessageBox::Icon icon, QWidget* parent, const QString& title, const QString& text,
               QMessageBox::StandardButtons buttons = QMessageBox::Ok,
               QMessageBox::StandardButton default_button = QMessageBox::NoButton);

// Relabels the standard buttons of a freshly built button box; returns `bb`.
QDialogButtonBox* _zh_buttonbox(QDialogButtonBox* bb);

// Drop-in replacements for QMessageBox's four static boxes.
struct ZhMessageBox {
    static int information(QWidget* parent, const QString& title, const QString& text,
                           QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                           QMessageBox::StandardButton default_button = QMessageBox::NoButton);
    static int warning(QWidget* parent, const QString& title, const QString& text,
                       QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                       QMessageBox::StandardButton default_button = QMessageBox::NoButton);
    static int critical(QWidget* parent, const QString& title, const QString& text,
                        QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                        QMessageBox::StandardButton default_button = QMessageBox::NoButton);
    static int question(QWidget* parent, const QString& title, const QString& text,
                        QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No,
                        QMessageBox::StandardButton default_button = QMessageBox::No);
};

// QColorDialog::getColor with Chinese buttons; an invalid colour on cancel.
QColor _zh_get_color(const QColor& initial = QColor(), QWidget* parent = nullptr, const QString& title = QString(),
                     QColorDialog::ColorDialogOptions options = {});

// QFileDialog's static getters; an empty result on cancel.
QString zh_get_open_file_name(QWidget* parent, const QString& caption, const QString& dir = QString(),
                              const QString& filter = QString());
QString zh_get_save_file_name(QWidget* parent, const QString& caption, const QString& dir = QString(),
                              const QString& filter = QString());
QString zh_get_existing_directory(QWidget* parent, const QString& caption, const QString& dir = QString());

// QInputDialog's static getters; *ok (when given) tells accepted from cancelled.
QString zh_get_text(QWidget* parent, const QString& title, const QString& label,
                    QLineEdit::EchoMode mode = QLineEdit::Normal, const QString& text = QString(), bool* ok = nullptr);
// QInputDialog::getMultiLineText.
QString zh_get_multi_line_text(QWidget* parent, const QString& title, const QString& label,
                               const QString& text = QString(), bool* ok = nullptr);

} // namespace brindle
