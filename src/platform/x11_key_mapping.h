#pragma once
// Translation between the Windows-style key codes that hotkey chords are
// written in and the X11 key symbols and modifier masks.
namespace brindle {

// The key symbol of a virtual-key code the hotkey table knows (letters,
// digits, F1-F24 and the named keys), 0 for any other code.
unsigned long x11_keysym_for_vk(unsigned vk);

// The X modifier mask for hotkey_mod flags: Ctrl = Control, Alt = Mod1,
// Shift = Shift, Win = Mod4 (Super). NOREPEAT is not a modifier.
unsigned x11_modifier_mask(unsigned modifiers);

// The virtual-key code a raw feed reports for a key symbol: the
// side-specific codes for the two Ctrl keys, raw_vk::OTHER otherwise.
unsigned raw_vk_for_keysym(unsigned long keysym);

} // namespace brindle
