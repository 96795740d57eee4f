#pragma once
// CSmallCard: a card of the duel as the hand shows it. The face is the blank card with the
// card's name strip at the top and its cost as a column of mana icons at the left edge; the
// art and the highlighted art (the art under the highlight frame) go with it. On screen the
// card is a spell button, made at the first draw and never moved after.
#include <functional>
#include <memory>

#include "common/dib.h"
#include "game/rules/picture.h"
#include "platform/core/window.h"

class CSpell;

class CSmallCard : public CPicture {
public:
    // Makes the button instead of the spell button (tests), over the three pictures at (x, y).
    using ButtonMaker = std::function<std::unique_ptr<plat::Window>(
        plat::Window& parent, int x, int y, const CDIB& art, const CDIB& face, const CDIB& highlighted)>;

    explicit CSmallCard(CSpell& spell);
    ~CSmallCard() override;

    static void SetButtonMaker(ButtonMaker maker);

    // First draw: the button at (x, y). Later draws leave the button where it is and build
    // the face anew (the cost may have changed), then repaint the button.
    void Draw(plat::Window* parent, int x, int y, int refresh, int flags) override;
    void Redraw(plat::Window* parent, int refresh, int flags) override;
    // The face from the blank card: cost icons from (0, 23), the name strip at (0, 0).
    void BuildFace();
    // The spell button's highlight (kept only while the turn is open).
    void SetHighlight(int flag);

    const CDIB& GetFace() const { return m_face; }
    const CDIB& GetArt() const { return m_art; }
    const CDIB& GetHighlightedArt() const { return m_highlighted; }
    plat::Window* GetButton() const { return m_button.get(); }
    plat::Point GetPosition() const { return {m_x, m_y}; }
    bool IsCast() const { return m_cast; }
    void SetCast(bool cast) { m_cast = cast; }

private:
    CSpell& m_spell;
    CDIB m_art;
    CDIB m_face;
    CDIB m_highlighted;
    std::unique_ptr<plat::Window> m_button;
    int m_x = 0;
    int m_y = 0;
    bool m_cast = false;
};
