#include "Calendar/core/widgets/safe_app.h"

namespace brindle {

SafeApp::SafeApp(int& argc, char** argv) : QApplication(argc, argv) { }

bool SafeApp::notify(QObject* receiver, QEvent* event)
{
    return guard_.dispatch(receiver, event, [this](QObject* r, QEvent* e) { return QApplication::notify(r, e); });
}

} // namespace brindle

#include "moc_safe_app.cpp"
