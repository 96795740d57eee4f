/*
 * Acts as the host that the hand's cards turn to, passing their requests on to the duel, the board
 * and the creature bar. The board and the bar may be absent; requests that need them then give
 * null or do nothing. The duel window builds this object in CreateHand, and its own card methods
 * forward to it, with a harmless result while there is no hand.
 */
#include "game/duel/duel_hand.h"

#include "game/duel/board_window_part.h"
#include "game/duel/creature_bar.h"
#include "game/duel/creature_window_part.h"
#include "game/duel/creature_button.h"
#include "game/duel/game_board.h"
#include "game/duel/mage_dlg.h"
#include "game/duel/mage_window.h"
#include "game/duel/minion_picture.h"
#include "game/duel/small_card.h"
#include "game/rules/creature.h"
#include "game/rules/global_spells.h"
#include "game/rules/player.h"
#include "game/rules/spell.h"
#include "game/rules/spell_list.h"

CDuelHand::CDuelHand(plat::Window& window, CMageDlg& duel, CGameBoard* board, CCreatureBar* bar)
    : m_window(window),
      m_duel(duel),
      m_board(board),
      m_creatureBar(bar),
      m_bar(bar ? std::make_unique<CCreatureCardBar>(*bar) : nullptr),
      m_selection(CSpellSelection::Hooks{[](CSpell* spell) {
                                             // A spell without an owner has no hand to be taken
                                             // from and is passed over.
                                             if (spell && spell->GetOwner()) spell->GetOwner()->RemoveCardFromHand(spell);
                                         },
                                         {}}),
      m_previous(GetHandHost()) {
    // The host in force until now was already read into m_previous by the initializer list;
    // reading it after this call would store this object itself.
    SetHandHost(this);
}

CDuelHand::~CDuelHand() {
    // The earlier host comes back only if this one is still in force, so a host set later is not
    // pushed out.
    if (GetHandHost() == this) SetHandHost(m_previous);
}

std::unique_ptr<CPicture> CDuelHand::MakeSmallCard(CSpell* spell) {
    return spell ? std::make_unique<CSmallCard>(*spell) : nullptr;
}

void CDuelHand::PlaceCardPicture(CSpell* spell, int x, int y) {
    if (!spell) return;
    // Without the duel services' small card (the window not yet its services), one of ours.
    if (!spell->GetPicture()) spell->SetPicture(MakeSmallCard(spell));
    // The picture is fetched again because the line above may just have supplied it.
    if (CPicture* picture = spell->GetPicture()) picture->Draw(&m_window, x, y, 1, 0);
}

void CDuelHand::MarkCardCast(CSpell* spell, bool cast) {
    auto* card = spell ? dynamic_cast<CSmallCard*>(spell->GetPicture()) : nullptr;
    if (!card) return;
    card->SetCast(cast);
    // The highlight goes on and off with the cast mark. Both are set even when the card has no
    // button; only the repaint needs one.
    card->SetHighlight(cast ? 1 : 0);
    if (plat::Window* button = card->GetButton()) button->invalidate(false);
}

// An open turn is not enough: while any card is being dragged, no cast may begin.
bool CDuelHand::IsCastingAllowed() { return IsTurnOpen() && !CSpellButton::IsAnyCardDragged(); }

CSquare* CDuelHand::SquareAtPoint(plat::Point client) {
    return m_board ? m_board->SquareAtPoint(client.x, client.y) : nullptr;
}

CSquare* CDuelHand::GetSelectedSquare() { return m_board ? m_board->GetSelectedSquare() : nullptr; }

void CDuelHand::SelectSquare(CSquare* square, int select, int flags) {
    // The numbers count only as zero or not zero, so a select of 2 means the same as 1.
    if (m_board) m_board->SelectSquare(square, select != 0, flags != 0);
}

void CDuelHand::RefreshMinionPicture(CCreature* creature) {
    if (!creature || !m_creatureBar) return;
    // Only a creature the bar shows has a picture there to relabel.
    auto* picture = dynamic_cast<CMinionPicture*>(creature->GetPicture());
    // A creature's picture may sit in another window, such as the combat panel, and the button's
    // parent tells which. Drawing that picture here would put it on the wrong bar.
    if (picture && picture->GetButton() && picture->GetButton()->parent() == m_creatureBar)
        picture->Redraw(m_creatureBar, 1, kMinionPlain);
}

void CDuelHand::OpenSidebar(plat::Window* parent, CSpell* spell) {
    if (spell && m_info) m_info(parent, spell);
}

// The base records the box before the watcher hears of it. A null box means that the open one has
// gone.
void CDuelHand::SetOpenTargetingBox(CSpellDropPanel* box) {
    CHandHost::SetOpenTargetingBox(box);
    if (m_boxWatcher) m_boxWatcher(box);
}

// All three conditions must hold: while the duel is resolving, the turn counts as closed even if
// ending it is allowed.
bool CDuelHand::IsTurnOpen() { return m_duel.IsEndTurnAllowed() && !m_duel.IsResolving() && !m_duel.IsGameEnded(); }

bool CDuelHand::IsOnCastList(CSpell* spell) {
    return spell && m_duel.GetCastList() && m_duel.GetCastList()->Contains(spell);
}

int CDuelHand::CastSpell(CSpell* spell) { return m_duel.CastSpell(spell); }

bool CDuelHand::GlobalAdmits(CSpell* spell) {
    // The target kind is tested first, so the global spells are asked only about global cards.
    // False for any other card says nothing about whether it can be cast.
    return spell && spell->GetTargetKind() == kTargetGlobal && m_duel.GetGlobalSpells()->CanAddSpell(false, spell);
}

// ---- The duel window's hand side ----

void CMageWindow::CreateHand() {
    // The board view must be made before the hand. If it is missing or of another class, the hand
    // is made without a board and a creature bar.
    auto* board = dynamic_cast<CBoardWindowPart*>(m_boardView.get());
    CCreatureWindowPart* creatures = board ? board->GetCreaturePart() : nullptr;
    m_hand = std::make_unique<CDuelHand>(*this, *this, board ? &board->Board() : nullptr,
                                         creatures ? &creatures->Bar() : nullptr);
    // The callback keeps a plain pointer to the board part, so that part must still exist whenever
    // a card asks for its info panel.
    m_hand->SetInfoPanel([board](plat::Window*, CSpell* spell) {
        if (board) board->OpenInfoPanel(spell);
    });
    m_hand->SetBoxWatcher([this](CSpellDropPanel* box) {
        // The watcher runs for opening and closing alike, so a null box clears m_openBox and
        // releases the hold in the same call.
        m_openBox = box;
        // A game that ends while the box is open closes it and leaves once it has gone.
        if (box)
            m_targetingHold = std::make_unique<CModalHold>(*this);
        else
            m_targetingHold.reset();
    });
}

std::unique_ptr<CPicture> CMageWindow::MakeSmallCard(CSpell* spell) {
    return m_hand ? m_hand->MakeSmallCard(spell) : nullptr;
}

void CMageWindow::PlaceCardPicture(CSpell* spell, int x, int y) {
    if (m_hand) m_hand->PlaceCardPicture(spell, x, y);
}

void CMageWindow::MarkCardCast(CSpell* spell) {
    if (m_hand) m_hand->MarkCardCast(spell, true);
}

void CMageWindow::ClearCastMark(CSpell* spell) {
    if (m_hand) m_hand->MarkCardCast(spell, false);
}

bool CMageWindow::IsCastingAllowed() { return m_hand && m_hand->IsCastingAllowed(); }

void CMageWindow::RemovePendingDiscard() {
    // The pending card is kept in the hand's selection, so without a hand there is none to remove.
    if (m_hand) m_hand->GetSelection().RemovePending();
}
