/*
 * Sorts each character into one of three classes and tests it against a bit mask, both for typing,
 * through the edit control's filter, and for whole texts.
 */
#include "deckeditor/mask_edit.h"

namespace {
int g_beeps = 0;
}

bool CMaskEdit::Accepts(unsigned mask, char32_t ch) {
    if (ch < 32) return true;
    unsigned cls = kOthers;
    if (ch >= '0' && ch <= '9')
        cls = kDigits;
    else if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || ch == ' ')
        cls = kLettersAndBlank;
    return (mask & cls) != 0;
}

bool CMaskEdit::AcceptsAll(unsigned mask, std::string_view text) {
    // Control characters fail here although Accepts lets them through for typing. The unsigned
    // cast puts bytes above 127 in kOthers, so a UTF-8 accented letter fails a mask of digits and
    // letters.
    for (char c : text)
        if (static_cast<unsigned char>(c) < 32 || !Accepts(mask, static_cast<unsigned char>(c))) return false;
    return true;
}

int CMaskEdit::BeepCount() { return g_beeps; }

void CMaskEdit::onCreateControl() {
    plat::Edit::onCreateControl();
    setCharFilter([this](char32_t ch) { return Filter(ch); });
}

bool CMaskEdit::Filter(char32_t ch) {
    if (Accepts(m_mask, ch)) return true;
    // A zero answer means the parent did not handle the refusal.
    if (notifyParent(kRejectCode) == 0) ++g_beeps;
    return false;
}
