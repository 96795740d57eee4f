#pragma once
// CDialogChooseRecruit: the recruit targeting box. A card aimed at one creature, dropped on a
// group of several, opens it: the group's creatures in a creature bar of its own, their
// spells in a list, and a copy of the card as a spell button that the player drags onto the
// creature. When the creature takes the copy, the real card is cast on it and the box ends.
#include <functional>
#include <memory>

#include "common/transparent_controls.h"
#include "common/dib.h"
#include "game/duel/creature_bar.h"
#include "game/duel/spell_button.h"
#include "platform/ui/dialog.h"

class CSmallCard;

class CDialogChooseRecruit : public plat::Dialog, public CSpellDropPanel, public CHasCreatureBar {
public:
    static constexpr int kTemplateId = 233;
    static constexpr int kCancelButton = plat::id::Cancel;
    static constexpr int kHelpButton = 1193;
    static constexpr int kSpellList = 1147;
    static constexpr plat::Point kCardAt{253, 22};
    static constexpr plat::Rect kBarRect{18, 19, 18 + 234, 19 + 439};

    // The creature bar of the box over rect, filling the spell list, showing the square's
    // group; by default the duel's creature bar (tests put their own).
    using BarMaker = std::function<std::unique_ptr<CCardBar>(plat::Window& box, plat::Rect rect,
                                                             CTransparentListBox& spellList, CSquare& square)>;
    static void SetBarMaker(BarMaker maker);

    // card: the card being cast (the player's, not owned); parent: the duel window.
    CDialogChooseRecruit(CSquare& square, CSpell& card, plat::Window* parent);
    ~CDialogChooseRecruit() override;

    // CHandHost::kBoxCast, kBoxCancelled or kBoxRefused (the card was refused).
    int DoModal() { return doModal(m_parent); }
    CSpell* GetCopy() const { return m_copy; }

    plat::Window* GetPanelWindow() override { return this; }
    plat::Window* GetWindow() override { return this; }
    CCardBar* GetPanelBar() override { return m_bar.get(); }
    bool IsTargetingBox() const override { return true; }
    // The copy took a creature: the real card is cast on it and the box ends.
    void OnSpellDropped() override;

protected:
    bool onInitDialog() override;
    void onPaint(plat::Dc& dc) override;
    void onDestroy() override;
    bool onCommand(int controlId, int code, plat::WindowHandle sender) override;

private:
    void ReleaseCopy();

    CSquare& m_square;
    CSpell& m_card;
    plat::Window* m_parent;
    CTransparentListBox m_list;
    CDIB m_background;
    std::unique_ptr<CCardBar> m_bar;
    CSpell* m_copy = nullptr;
    // The copy's small card when the duel makes none.
    std::unique_ptr<CSmallCard> m_copyCard;
};
