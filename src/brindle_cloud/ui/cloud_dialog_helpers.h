#pragma once
// Widget helpers shared by the cloud dialogs. The cloud module keeps its own
// DPI helpers: they scale by the device pixel ratio alone, unlike the main
// program's helpers of the same names.
#include <QList>
#include <QPointer>
#include <QString>

class QDialog;
class QLineEdit;
class QWidget;

namespace brindle::cloud {

bool _sc_dark();
double _dpi_scale();
int _spx(double n);
int _spx_at(double n, double scale); // n × scale, halves to even

void _info(QWidget* parent, const QString& title, const QString& msg);
void _warn(QWidget* parent, const QString& title, const QString& msg);
void _err(QWidget* parent, const QString& title, const QString& msg);
QLineEdit* _pwd_edit(const QString& placeholder);
// A button shown only during a wait ("取消") keeps its room while hidden, so
// the buttons beside it never move under the pointer when the wait ends.
void keep_room_when_hidden(QWidget* button);

// Runs the dialog modally, keeps it listed while it runs, asks its cloud
// workers to stop (without waiting for them), then releases it. Returns the
// modal result.
int _show_modal(QDialog* dlg);
// The dialogs inside _show_modal right now.
QList<QPointer<QDialog>> _open_dialogs();

} // namespace brindle::cloud
