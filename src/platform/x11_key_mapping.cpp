#include "platform/x11_key_mapping.h"

#include "platform/hotkey_backend.h"
#include "platform/raw_key_feed.h"

#include <X11/X.h>
#include <X11/keysym.h>

#include <array>
#include <utility>

namespace brindle {

namespace {

// The named keys of the hotkey table, by virtual-key code.
constexpr std::array<std::pair<unsigned, unsigned long>, 26> NAMED_KEYS{{
    {0x20, XK_space},       {0x1B, XK_Escape},       {0x09, XK_Tab},       {0x08, XK_BackSpace}, {0x0D, XK_Return},
    {0x2D, XK_Insert},      {0x2E, XK_Delete},       {0x24, XK_Home},      {0x23, XK_End},       {0x21, XK_Prior},
    {0x22, XK_Next},        {0x25, XK_Left},         {0x26, XK_Up},        {0x27, XK_Right},     {0x28, XK_Down},
    {0xBC, XK_comma},       {0xBE, XK_period},       {0xBF, XK_slash},     {0xBA, XK_semicolon}, {0xDE, XK_apostrophe},
    {0xDB, XK_bracketleft}, {0xDD, XK_bracketright}, {0xDC, XK_backslash}, {0xBD, XK_minus},     {0xBB, XK_equal},
    {0xC0, XK_grave},
}};

} // namespace

unsigned long x11_keysym_for_vk(unsigned vk)
{
    if (vk >= 'A' && vk <= 'Z')
        return XK_a + (vk - 'A');
    if (vk >= '0' && vk <= '9')
        return XK_0 + (vk - '0');
    if (vk >= 0x70 && vk <= 0x87)
        return XK_F1 + (vk - 0x70);
    for (const auto& [code, keysym] : NAMED_KEYS) {
        if (code == vk)
            return keysym;
    }
    return 0;
}

unsigned x11_modifier_mask(unsigned modifiers)
{
    unsigned mask = 0;
    if (modifiers & hotkey_mod::CONTROL)
        mask |= ControlMask;
    if (modifiers & hotkey_mod::ALT)
        mask |= Mod1Mask;
    if (modifiers & hotkey_mod::SHIFT)
        mask |= ShiftMask;
    if (modifiers & hotkey_mod::WIN)
        mask |= Mod4Mask;
    return mask;
}

unsigned raw_vk_for_keysym(unsigned long keysym)
{
    if (keysym == XK_Control_L)
        return raw_vk::LCONTROL;
    if (keysym == XK_Control_R)
        return raw_vk::RCONTROL;
    return raw_vk::OTHER;
}

} // namespace brindle
