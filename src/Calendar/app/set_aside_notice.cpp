#include "Calendar/app/set_aside_notice.h"

#include "Calendar/core/data_paths.h"
#include "Calendar/core/set_aside_listener.h"
#include "Calendar/core/widgets/zh_dialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <utility>

namespace brindle {
namespace {

// What the user was told, and what waits to be told; GUI thread only.
struct NoticeState {
    QSet<QString> told;
    QStringList found;
    bool open = false;      // found files are told as they come
    bool scheduled = false; // a box of found files is on its way
    QPointer<QWidget> parent;
};

NoticeState& state()
{
    static NoticeState notices;
    return notices;
}

void post_to_gui(std::function<void()> fn)
{
    if (QCoreApplication* app = QCoreApplication::instance())
        QTimer::singleShot(0, app, std::move(fn));
}

void show_found()
{
    NoticeState& s = state();
    s.scheduled = false;
    const QStringList paths = std::exchange(s.found, {});
    if (paths.isEmpty())
        return;
    ZhMessageBox::warning(s.parent, QStringLiteral("数据文件无法读取"), found_unreadable_notice_text(paths));
}

void schedule_found()
{
    NoticeState& s = state();
    if (!s.open || s.scheduled || s.found.isEmpty())
        return;
    s.scheduled = true;
    // Found files of one load (or of the start) share the box.
    post_to_gui(show_found);
}

QString pending_copy_name(const QString& path)
{
    return QDir::toNativeSeparators(path) + QStringLiteral(".corrupt-<日期时间>");
}

} // namespace

QString set_aside_notice_text(const QString& path, const QString& copy)
{
    return QStringLiteral("数据文件“%1”的内容无法读取，程序已从空白（默认）内容重新开始。\n原文件已另存为：\n%2")
        .arg(QFileInfo(path).fileName(), QDir::toNativeSeparators(copy));
}

QString found_unreadable_notice_text(const QStringList& paths)
{
    QStringList parts;
    for (const QString& path : paths) {
        // The notebook is not started afresh: it waits for the user's choice.
        if (path == notepad_file()) {
            parts << QStringLiteral("数据文件“%1”的内容无法读取，记事本暂不能打开。\n"
                                    "原文件保持不变；在「记事本管理」中选择清空时，原文件将先另存为：\n%2")
                         .arg(QFileInfo(path).fileName(), pending_copy_name(path));
            continue;
        }
        parts << QStringLiteral("数据文件“%1”的内容无法读取，程序已从空白（默认）内容重新开始。\n"
                                "原文件保持不变，首次保存更改前将另存为：\n%2")
                     .arg(QFileInfo(path).fileName(), pending_copy_name(path));
    }
    return parts.join(QStringLiteral("\n\n"));
}

void install_set_aside_notice(QWidget* window)
{
    state() = NoticeState();
    state().parent = window;
    set_set_aside_listener([](const QString& path, const QString& copy) {
        // Posted to the GUI thread; the box waits for the current event to end.
        post_to_gui([path, copy] {
            NoticeState& s = state();
            // A file still waiting in the found box is told here instead.
            if (s.told.contains(path) && !s.found.contains(path))
                return;
            s.told.insert(path);
            s.found.removeAll(path);
            ZhMessageBox::warning(s.parent, QStringLiteral("数据文件已另存"), set_aside_notice_text(path, copy));
        });
    });
    set_found_unreadable_listener([](const QString& path) {
        post_to_gui([path] {
            NoticeState& s = state();
            if (s.told.contains(path))
                return;
            s.told.insert(path);
            s.found << path;
            schedule_found();
        });
    });
}

void tell_found_unreadable_from_now(QWidget* window)
{
    NoticeState& s = state();
    s.parent = window;
    s.open = true;
    schedule_found();
}

} // namespace brindle
