/*
 * Ties the creature bars to the board, the duel and the targeting box: the constructor hands out
 * pointers and callbacks, and TearDown takes them back. In a fight the panels call the side panel
 * opener, which wraps the combat panel in a CCombatSidePanel and offers it to the board.
 * SidePanelClosed later destroys the panel and the wrapper together. The wrapper only refers to
 * the panel, which CCreaturePanels owns.
 */
#include "game/duel/creature_window_part.h"

#include "game/duel/creature_detail_dlg.h"
#include "game/duel/duel_hand.h"
#include "game/duel/game_board.h"
#include "game/duel/targeting_box.h"

// ---- CCombatSidePanel ----

CCombatSidePanel::CCombatSidePanel(CCreatureBar& panel) : CSidebar(panel.GetRect()), m_panel(panel) {}

// Opening and activating set the state before the panel acts, so whatever the panel sets off finds
// the new state. Deactivating and closing let the panel finish first.
void CCombatSidePanel::Open() {
    SetState(kOpening);
    m_panel.Open();
}

void CCombatSidePanel::Activate() {
    SetState(kActive);
    m_panel.Activate();
}

void CCombatSidePanel::Deactivate() {
    m_panel.Deactivate();
    SetState(kDeactivated);
}

void CCombatSidePanel::Close() {
    m_panel.Close();
    SetState(kDeactivated);
}

// ---- CCreatureWindowPart ----

CCreatureWindowPart::CCreatureWindowPart(CMageWindow& window, CGameBoard* board)
    : CCreatureWindowPart(window, window, &window.GetSpellListBox(), board) {
    // The vortex view lists the card the player put there to be discarded.
    CCreatureBar::SetPendingDiscardSource([&window]() -> CSpell* {
        // The hand is looked up at each call because it is made after this part; until then
        // nothing is pending.
        CDuelHand* hand = window.GetHand();
        return hand ? hand->GetSelection().GetPending() : nullptr;
    });
}

CCreatureWindowPart::CCreatureWindowPart(plat::Window& window, CMageDlg& duel, plat::ListBox* spellList,
                                         CGameBoard* board)
    : m_window(window), m_duel(duel), m_board(board), m_panels(window, spellList), m_cardBar(m_panels.GetBar()) {
    if (m_board) {
        m_panels.SetBoardPicture(m_board);
        m_board->View().SetCreaturePanels(&m_panels);
        m_panels.SetSquareSelector([this](CSquare* square) {
            m_board->SelectSquare(square, true, false);
            // The board's host may not pass its selection on to the bar.
            if (Bar().GetShownSquare() != square) Bar().SetSquare(square, true);
        });
        m_panels.SetSidePanelOpener([this](CCreatureBar& panel, plat::Point at) {
            m_combatSide = std::make_unique<CCombatSidePanel>(panel);
            m_board->OpenSidePanel(m_combatSide.get(), at.x, at.y);
            // Whether the board accepted the wrapper is read back from the board itself. If it
            // did, opening and activating are its business and must not be repeated here.
            if (m_board->GetSidePanel() == m_combatSide.get()) return;
            // Another panel stays open: the fight is shown without the board's side panel.
            m_combatSide.reset();
            panel.Open();
            panel.Activate();
        });
    }
    m_duel.SetCreaturePanels(&m_panels);
    GetDetailDialogs().SetDuelWindow(&m_window);
    CDialogChooseRecruit::SetBarMaker(&CCreatureCardBar::MakeTargetingBoxBar);
}

CCreatureWindowPart::~CCreatureWindowPart() { TearDown(); }

void CCreatureWindowPart::ShowSquareOnBar(CSquare* square, bool force) {
    if (force || Bar().GetShownSquare() != square) Bar().SetSquare(square, true);
}

bool CCreatureWindowPart::InCreatureBar(plat::Point p) const {
    // The cast is needed because GetBar has no const form; only the rectangle is read.
    return const_cast<CCreaturePanels&>(m_panels).GetBar().rect().contains(p);
}

bool CCreatureWindowPart::SidePanelClosed(CSidebar* panel) {
    // Without the null test, a null panel would match an empty m_combatSide and be reported as the
    // combat panel.
    if (!panel || panel != m_combatSide.get()) return false;
    m_panels.CloseCombatPanel();
    m_combatSide.reset();
    return true;
}

void CCreatureWindowPart::TearDown() {
    // An owner may tear the part down early; the destructor then calls this again and must find
    // nothing to do.
    if (m_tornDown) return;
    m_tornDown = true;
    CDialogChooseRecruit::SetBarMaker({});
    // This source is set for the whole class and may hold a reference to the window, so it must
    // not outlive the part.
    CCreatureBar::SetPendingDiscardSource({});
    GetDetailDialogs().Close();
    GetDetailDialogs().SetDuelWindow(nullptr);
    // The board may still hold the combat panel's side panel: it lets go of it first.
    if (m_board && m_combatSide && m_board->GetSidePanel() == m_combatSide.get()) m_board->CloseSidePanel();
    // This destroys the combat panel, so the board must have let go of the wrapper by now, since
    // the wrapper's calls go straight to the panel.
    m_panels.ForgetBoard();
    m_combatSide.reset();
    if (m_board) m_board->View().SetCreaturePanels(nullptr);
    // The board and the duel hold plain pointers to m_panels, a member that goes with this part.
    m_duel.SetCreaturePanels(nullptr);
}
