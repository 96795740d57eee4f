#pragma once
// CMaskEdit: an edit control that takes only the typed characters of the classes in its
// mask: 1 digits, 2 letters and the blank, 4 any other printable character. A refused
// character is told to the parent (a command with kRejectCode); unless the parent handles
// it, the control beeps.
#include <string_view>

#include "platform/ui/edit.h"

class CMaskEdit : public plat::Edit {
public:
    static constexpr unsigned kDigits = 1;
    static constexpr unsigned kLettersAndBlank = 2;
    static constexpr unsigned kOthers = 4;
    static constexpr int kRejectCode = 0x8000;

    explicit CMaskEdit(unsigned mask = kDigits | kLettersAndBlank) : m_mask(mask) {}

    // Characters below 32 always pass.
    static bool Accepts(unsigned mask, char32_t ch);
    // Whether every character of the text is of a class in the mask (pasted text is not
    // filtered on its way in, so a caller checks the result).
    static bool AcceptsAll(unsigned mask, std::string_view text);

    unsigned GetMask() const { return m_mask; }
    // How often an edit control has beeped (there is no bell on every desktop).
    static int BeepCount();

protected:
    void onCreateControl() override;

private:
    bool Filter(char32_t ch);

    unsigned m_mask;
};
