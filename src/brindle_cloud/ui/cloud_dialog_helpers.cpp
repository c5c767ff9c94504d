#include "brindle_cloud/ui/cloud_dialog_helpers.h"

#include "Calendar/core/widgets/dialog_exec.h"
#include "Calendar/core/widgets/zh_dialogs.h"
#include "brindle_cloud/run_async.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPalette>
#include <QScreen>
#include <QStyleHints>
#include <cmath>

namespace brindle::cloud {
namespace {

QList<QPointer<QDialog>>& open_dialogs()
{
    static QList<QPointer<QDialog>> dialogs;
    return dialogs;
}

} // namespace

bool _sc_dark()
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return false;
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    switch (QGuiApplication::styleHints()->colorScheme()) {
    case Qt::ColorScheme::Dark:
        return true;
    case Qt::ColorScheme::Light:
        return false;
    default:
        break;
    }
#endif
    return QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
}

double _dpi_scale()
{
    const QScreen* screen =
        qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::primaryScreen() : nullptr;
    if (!screen)
        return 1.0;
    const double ratio = screen->devicePixelRatio();
    return std::isfinite(ratio) && ratio > 0 ? ratio : 1.0;
}

int _spx_at(double n, double scale)
{
    return static_cast<int>(std::nearbyint(n * scale)); // default rounding: halves to even
}

int _spx(double n)
{
    return _spx_at(n, _dpi_scale());
}

void _info(QWidget* parent, const QString& title, const QString& msg)
{
    ZhMessageBox::information(parent, title, msg);
}

void _warn(QWidget* parent, const QString& title, const QString& msg)
{
    ZhMessageBox::warning(parent, title, msg);
}

void _err(QWidget* parent, const QString& title, const QString& msg)
{
    ZhMessageBox::critical(parent, title, msg);
}

QLineEdit* _pwd_edit(const QString& placeholder)
{
    auto* edit = new QLineEdit;
    edit->setPlaceholderText(placeholder);
    edit->setEchoMode(QLineEdit::Password);
    edit->setClearButtonEnabled(true);
    return edit;
}

void keep_room_when_hidden(QWidget* button)
{
    QSizePolicy policy = button->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    button->setSizePolicy(policy);
}

int _show_modal(QDialog* dlg)
{
    open_dialogs().append(QPointer<QDialog>(dlg));
    int result = 0;
    try {
        result = exec_dialog(dlg); // also schedules the release
    } catch (...) {
        cancel_workers(dlg);
        open_dialogs().removeAll(QPointer<QDialog>(dlg));
        throw;
    }
    cancel_workers(dlg);
    open_dialogs().removeAll(QPointer<QDialog>(dlg));
    return result;
}

QList<QPointer<QDialog>> _open_dialogs()
{
    return open_dialogs();
}

} // namespace brindle::cloud
