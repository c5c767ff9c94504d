#include "Calendar/hotkeys/global_hotkeys.h"

#include "Calendar/core/crash_log.h"
#include "Calendar/hotkeys/global_hotkey_filter.h"
#include "platform/hotkey_backend.h"

#include <QCoreApplication>
#include <QKeySequence>

#include <array>

namespace brindle {

namespace {

// Named Qt keys → Windows virtual-key codes.
constexpr std::array<std::pair<int, unsigned>, 26> VK_EXTRA{{
    {Qt::Key_Space, 0x20},       {Qt::Key_Escape, 0x1B},       {Qt::Key_Tab, 0x09},       {Qt::Key_Backspace, 0x08},
    {Qt::Key_Return, 0x0D},      {Qt::Key_Insert, 0x2D},       {Qt::Key_Delete, 0x2E},    {Qt::Key_Home, 0x24},
    {Qt::Key_End, 0x23},         {Qt::Key_PageUp, 0x21},       {Qt::Key_PageDown, 0x22},  {Qt::Key_Left, 0x25},
    {Qt::Key_Up, 0x26},          {Qt::Key_Right, 0x27},        {Qt::Key_Down, 0x28},      {Qt::Key_Comma, 0xBC},
    {Qt::Key_Period, 0xBE},      {Qt::Key_Slash, 0xBF},        {Qt::Key_Semicolon, 0xBA}, {Qt::Key_Apostrophe, 0xDE},
    {Qt::Key_BracketLeft, 0xDB}, {Qt::Key_BracketRight, 0xDD}, {Qt::Key_Backslash, 0xDC}, {Qt::Key_Minus, 0xBD},
    {Qt::Key_Equal, 0xBB},       {Qt::Key_QuoteLeft, 0xC0},
}};

static_assert(GlobalHotkeys::MOD_CONTROL == hotkey_mod::CONTROL && GlobalHotkeys::MOD_ALT == hotkey_mod::ALT
              && GlobalHotkeys::MOD_SHIFT == hotkey_mod::SHIFT && GlobalHotkeys::MOD_WIN == hotkey_mod::WIN
              && GlobalHotkeys::MOD_NOREPEAT == hotkey_mod::NOREPEAT);

} // namespace

GlobalHotkeys::GlobalHotkeys(std::shared_ptr<HotkeyBackend> backend, QObject* parent)
    : QObject(parent), backend_(std::move(backend))
{
}

GlobalHotkeys::~GlobalHotkeys()
{
    // The back end keeps a plain pointer to the filter and may outlive us.
    unbind_all();
    detach_filter();
}

bool GlobalHotkeys::available() const
{
    return backend_ && backend_->available();
}

std::optional<std::pair<unsigned, unsigned>> GlobalHotkeys::to_win(const Json& seq_text)
{
    if (!seq_text.is_string())
        return std::nullopt;
    return to_win(QString::fromStdString(seq_text.get<std::string>()));
}

std::optional<std::pair<unsigned, unsigned>> GlobalHotkeys::to_win(const QString& seq_text)
{
    const QString text = seq_text.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    const QKeySequence seq(text, QKeySequence::PortableText);
    if (seq.count() != 1)
        return std::nullopt;
    const QKeyCombination chord = seq[0];
    const Qt::KeyboardModifiers mods = chord.keyboardModifiers();
    unsigned flags = 0;
    if (mods & Qt::ControlModifier)
        flags |= MOD_CONTROL;
    if (mods & Qt::AltModifier)
        flags |= MOD_ALT;
    if (mods & Qt::ShiftModifier)
        flags |= MOD_SHIFT;
    if (mods & Qt::MetaModifier)
        flags |= MOD_WIN;
    if (!(flags & (MOD_CONTROL | MOD_ALT | MOD_WIN)))
        return std::nullopt;
    const std::optional<unsigned> vk = _to_vk(int(chord.key()));
    if (!vk || *vk == 0)
        return std::nullopt;
    return std::make_pair(flags, *vk);
}

std::optional<unsigned> GlobalHotkeys::_to_vk(int key)
{
    if (key >= 65 && key <= 90)
        return unsigned(key);
    if (key >= 48 && key <= 57)
        return unsigned(key);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return 112u + unsigned(key - Qt::Key_F1);
    for (const auto& [qt_key, vk] : VK_EXTRA) {
        if (qt_key == key)
            return vk;
    }
    return std::nullopt;
}

std::optional<int> GlobalHotkeys::free_id() const
{
    if (next_id_ <= LAST_ID)
        return next_id_;
    // Past the end of the range: reuse the lowest id not bound now.
    for (int id = FIRST_ID; id <= LAST_ID; ++id) {
        if (!ids_.count(id))
            return id;
    }
    return std::nullopt;
}

bool GlobalHotkeys::bind(const QString& seq_text, std::function<void()> callback, const QString& name)
{
    if (!callback)
        return false;
    const auto chord = to_win(seq_text);
    if (!chord || !_ensure_filter())
        return false;
    const std::optional<int> id = free_id();
    if (!id || !backend_->register_hotkey(*id, chord->first | MOD_NOREPEAT, chord->second))
        return false;
    ids_[*id] = std::move(callback);
    if (!name.isEmpty())
        names_[name] = *id;
    if (*id == next_id_)
        ++next_id_;
    return true;
}

void GlobalHotkeys::unbind_name(const QString& name)
{
    const auto found = names_.find(name);
    if (found == names_.end())
        return;
    const int id = found->second;
    names_.erase(found);
    backend_->unregister_hotkey(id);
    ids_.erase(id);
}

void GlobalHotkeys::unbind_all()
{
    for (const auto& [id, callback] : ids_)
        backend_->unregister_hotkey(id);
    ids_.clear();
    names_.clear();
}

bool GlobalHotkeys::_ensure_filter()
{
    if (filter_)
        return true;
    if (!QCoreApplication::instance() || !backend_)
        return false;
    auto filter = std::make_unique<GlobalHotkeyFilter>([this](int id) { _dispatch(id); });
    backend_->install_filter(filter.get());
    filter_ = std::move(filter);
    return true;
}

void GlobalHotkeys::detach_filter()
{
    if (filter_ && backend_)
        backend_->remove_filter(filter_.get());
    filter_.reset();
}

void GlobalHotkeys::_dispatch(int hotkey_id)
{
    const auto found = ids_.find(hotkey_id);
    if (found == ids_.end())
        return;
    const std::function<void()> callback = found->second; // it may rebind
    try {
        callback();
    } catch (const std::exception&) {
        _log_exc(QStringLiteral("GlobalHotkeys._dispatch"));
    }
}

} // namespace brindle

#include "moc_global_hotkeys.cpp"
