/*
 * Builds a card's art, face and highlighted art at construction and shows them through a button
 * made at the first draw that has a parent. Later draws rebuild the face and repaint that button.
 */
#include "game/duel/small_card.h"

#include <algorithm>
#include <string>

#include "game/duel/card_face.h"
#include "game/duel/spell_button.h"
#include "game/rules/spell.h"

namespace {

constexpr const char* kBlank = "bin\\bitmaps\\cards\\small_cards\\blank.bmp";
constexpr const char* kHighlight = "bin\\bitmaps\\cards\\cardhi.bmp";
constexpr int kArtWidth = 105;
constexpr int kArtHeight = 150;

CSmallCard::ButtonMaker& Maker() {
    static CSmallCard::ButtonMaker maker;
    return maker;
}

}  // namespace

void CSmallCard::SetButtonMaker(ButtonMaker maker) { Maker() = std::move(maker); }

CSmallCard::CSmallCard(CSpell& spell) : m_spell(spell) {
    const int number = CardPictureNumber(spell.GetPictureId(), spell.GetId());
    m_art.Load("bin\\bitmaps\\cards\\small_cards\\" + std::to_string(number) + ".bmp");
    BuildFace();
    if (m_highlighted.Load(kBlank)) {
        // Art larger than 105 x 150 is cut to that size; smaller art keeps its own.
        if (m_art.IsValid())
            m_art.DrawTransparent(m_highlighted, false, 0, 0, std::min(m_art.GetWidth(), kArtWidth),
                                  std::min(m_art.GetHeight(), kArtHeight), 0, 0, false);
        CDIB frame;
        if (frame.Load(kHighlight))
            frame.DrawTransparent(m_highlighted, true, 0, 0, frame.GetWidth(), frame.GetHeight(), 0, 0, false);
    }
}

CSmallCard::~CSmallCard() = default;

void CSmallCard::BuildFace() {
    // Loading the blank again clears the old icons, so a cost that fell leaves none behind.
    if (!m_face.Load(kBlank)) return;
    DrawCostIcons(m_face, m_spell.GetCost(), 0, 23);
    CopyNameStrip(m_face, m_spell.GetId(), 0, 0);
}

void CSmallCard::Draw(plat::Window* parent, int x, int y, int, int) {
    m_x = x;
    m_y = y;
    if (!m_button) {
        // Without a parent only the position is kept, and a later Redraw with a parent makes the
        // button there.
        if (!parent) return;
        if (Maker()) m_button = Maker()(*parent, x, y, m_art, m_face, m_highlighted);
        else
            m_button = std::make_unique<CSpellButton>(*parent, *this, m_spell, x, y, CDIBButton::kShowPressed, m_art,
                                                      m_face, m_highlighted);
        return;
    }
    BuildFace();
    m_button->invalidate(true);
    m_button->updateNow();
}

void CSmallCard::SetHighlight(int flag) {
    // A button from a test's maker may be of another type; the cast then gives null and nothing
    // happens.
    if (auto* button = dynamic_cast<CSpellButton*>(m_button.get())) button->SetHighlight(flag);
}

void CSmallCard::Redraw(plat::Window* parent, int refresh, int) { Draw(parent, m_x, m_y, refresh, 0); }
