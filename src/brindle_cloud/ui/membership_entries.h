#pragma once
// How the main window opens the account centre and its hosted dialogs.
class QWidget;

namespace brindle::cloud {

// Runs the account centre modally over `parent`; returns when it has closed.
void open_membership(QWidget* parent);
// Return at once; the dialog opens on a later event-loop turn over a hidden
// account centre that releases itself afterwards.
void open_devices(QWidget* parent);
void open_cloud_storage(QWidget* parent);
// `method_name` "_open_devices" or "_open_cloud_storage"; any other name
// builds the host and releases it again.
void _open_member_subdialog(QWidget* parent, const char* method_name);

} // namespace brindle::cloud
