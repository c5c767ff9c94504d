#pragma once
// The program's system-wide hotkeys: key sequences that work whatever window
// is active, also while the main window is minimised or hidden. Only a single
// chord holding Ctrl, Alt or Win is registered; anything else stays an
// in-window shortcut of the caller. Callbacks run inside the back end's
// message dispatch, so they must only schedule their work.
#include "Calendar/core/json_io.h"

#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>

namespace brindle {

class GlobalHotkeyFilter;
class HotkeyBackend;

class GlobalHotkeys : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GlobalHotkeys)
public:
    static constexpr unsigned MOD_ALT = 0x0001;
    static constexpr unsigned MOD_CONTROL = 0x0002;
    static constexpr unsigned MOD_SHIFT = 0x0004;
    static constexpr unsigned MOD_WIN = 0x0008;
    static constexpr unsigned MOD_NOREPEAT = 0x4000;
    static constexpr int FIRST_ID = 0xB700;
    static constexpr int LAST_ID = 0xBFFF; // the end of the system's range

    GlobalHotkeys(std::shared_ptr<HotkeyBackend> backend, QObject* parent = nullptr);
    ~GlobalHotkeys() override;

    // (modifier flags, virtual key) of a registrable sequence: one chord
    // holding Ctrl, Alt or Win and a key the table knows; none otherwise
    // (also for a value that is not a text).
    static std::optional<std::pair<unsigned, unsigned>> to_win(const Json& seq_text);
    static std::optional<std::pair<unsigned, unsigned>> to_win(const QString& seq_text);
    // Windows virtual-key code of a Qt key code, none when it has no entry.
    static std::optional<unsigned> _to_vk(int key);

    // True when the sequence is now registered; false with nothing changed
    // otherwise. A name lets unbind_name release it later.
    bool bind(const QString& seq_text, std::function<void()> callback, const QString& name = QString());
    void unbind_name(const QString& name);
    void unbind_all();
    // Takes the message filter off the back end (before the manager dies).
    void detach_filter();
    bool _ensure_filter();
    void _dispatch(int hotkey_id);

    bool available() const;

private:
    std::optional<int> free_id() const;

    std::map<int, std::function<void()>> ids_;
    std::map<QString, int> names_;
    std::unique_ptr<GlobalHotkeyFilter> filter_;
    int next_id_ = FIRST_ID;
    std::shared_ptr<HotkeyBackend> backend_;
};

} // namespace brindle
