/*
 * Shows one card large, with its name, type line and help text, in a dialog that runs inside the
 * constructor. The constructor gathers the texts, fonts and background and sizes the window before
 * it starts the modal loop, because onInitDialog and onPaint use them during that loop. By the
 * time the caller has the object, the dialog is already closed.
 */
#include "deckeditor/spell_card_help.h"

#include <algorithm>

#include "common/card_data.h"
#include "common/directories.h"
#include "common/misc_utils.h"
#include "common/spell_cost.h"
#include "common/text_utils.h"
#include "deckeditor/card_texts.h"
#include "platform/gfx/text.h"
#include "platform/sys/paths.h"

namespace {

// A type line of more than 32 characters gets a taller box; exactly 32 still counts as short.
constexpr int kTypeLineLong = 32;

plat::DialogTemplate HelpTemplate(plat::Size size) {
    plat::DialogTemplate t;
    t.id = CSpellCardHelp::kTemplateId;
    t.size = size;
    return t;
}

// Without a background the size is 240 by 440; with one, at least 232 by 430, so a picture 200
// wide and 500 high gives 232 by 500.
plat::Size BackgroundSize(const CSprite& background) {
    if (!background.IsValid()) return {240, 440};
    return {std::max(background.GetWidth(), 232), std::max(background.GetHeight(), 430)};
}


}  // namespace

CSpellCardHelp::CSpellCardHelp(const CSpellHelpEntry& card, plat::Window* parent)
    : plat::Dialog(HelpTemplate({240, 440})),
      m_id(card.id),
      m_name(card.name),
      m_type(TypeLine(card)),
      m_text(GetSpellHelpText(card.id)),
      m_nameFont(QM_Misc::GetFontName(), 14, 600),
      m_typeFont(QM_Misc::GetFontName(), 10, 400),
      m_textFont(QM_Misc::GetFontName(), 11, 400) {
    m_background.Load(0, 0, plat::resolvePath(QM_Misc::GetHomeDirectory(), kBackground).string(), false);
    layout().size = BackgroundSize(m_background);
    // Must stay last: members set after this call would come too late for the dialog. Overrides in
    // a class derived from this one would not be used, as that part of the object doesn't exist
    // yet.
    doModal(parent);
}

CSpellCardHelp::~CSpellCardHelp() = default;

// Static, so the constructor can call it while the members are still being set up. A card whose
// cost names no valid house gets the type text alone.
std::string CSpellCardHelp::TypeLine(const CSpellHelpEntry& card) {
    std::string line = SpellTypeText(card.targetKind, card.kind);
    const int house = GetSpellCost(card.id).GetHouse();
    if (IsHouse(house)) line += " - " + GetHouseName(house);
    return line;
}

bool CSpellCardHelp::onInitDialog() {
    const std::string picture = plat::resolvePath(QM_Misc::GetHomeDirectory(), kBigCardFolder).string() + "/" +
                                std::to_string(m_id) + ".bm_";
    const plat::Rect rect = plat::Rect::fromXywh(22, 20, 188, 250);
    // A picture that can't be shown, or has width 0, is reported, and the dialog still opens with
    // the texts.
    if (!m_viewer.View(this, picture, &rect, CImageViewer::kDefaultOptions) ||
        IM_SizeX(m_viewer.GetBuffer().GetId()) == 0)
        QM_Misc::ImageLoadError(picture, " using CImageViewer::View in CSpellCardHelp::OnInitDialog()");
    return true;
}

void CSpellCardHelp::onPaint(plat::Dc& dc) {
    dc.fillRect(clientRect(), plat::rgb(230, 220, 190));
    if (m_background.IsValid()) m_background.Draw(dc, 0, 0, plat::Rop::SrcCopy);
    dc.setBkMode(plat::BkMode::Transparent);
    dc.setTextColor(plat::rgb(0, 0, 0));
    // The help text starts where the type box ends: 300 + 35 = 335 for a long type line, 300 + 15
    // = 315 for a short one. Its height, 90 or 110, keeps the bottom at 425 either way, so these
    // numbers must change together.
    const bool longType = m_type.size() > kTypeLineLong;
    dc.setFont(&m_nameFont);
    plat::drawText(dc, m_name, plat::Rect::fromXywh(40, 285, 155, 21), plat::DT_NOPREFIX | plat::DT_SINGLELINE);
    dc.setFont(&m_typeFont);
    plat::drawText(dc, m_type, plat::Rect::fromXywh(40, 300, 165, longType ? 35 : 15),
                   plat::DT_NOPREFIX | plat::DT_WORDBREAK);
    dc.setFont(&m_textFont);
    plat::drawText(dc, m_text, longType ? plat::Rect::fromXywh(40, 335, 165, 90) : plat::Rect::fromXywh(40, 315, 165, 110),
                   plat::DT_NOPREFIX | plat::DT_WORDBREAK);
}

void CSpellCardHelp::onLButtonDown(plat::Point, unsigned) { endDialog(plat::id::Ok); }
