/*
 * Shows the picture and recruit buttons of a town or castle in one reusable sidebar, and hooks
 * that sidebar, the button maker and the mana choice into the duel window. A structure is set
 * first, then Open paints it, Activate lays out its buttons, Deactivate hides them and Close
 * forgets it. The two closing steps reach the structure through Live, so one the duel no longer
 * records as open is left untouched.
 */
#include "game/duel/structure_bar.h"

#include "common/deck.h"
#include "game/duel/board_window_part.h"
#include "game/duel/creature_detail_dlg.h"
#include "game/duel/fortress_bar.h"
#include "game/duel/mage_dlg.h"
#include "game/duel/mana_dlg.h"
#include "game/rules/structure.h"

CStructureBar::CStructureBar(plat::Window& window, CMageDlg& dlg)
    : CSidebar(kStructurePanelRect), m_window(window), m_dlg(dlg) {}

// Null clears the pointer but leaves the last picture name in place.
void CStructureBar::SetStructure(CStructure* structure) {
    m_structure = structure;
    if (structure) SetPictureName(structure->GetPanelPicture());
}

CStructure* CStructureBar::Live() const {
    return m_dlg.GetOpenStructurePanel() == m_structure ? m_structure : nullptr;
}

void CStructureBar::Open() {
    CSidebar::Open();
    CDIB* picture = GetPicture();
    if (!m_structure || !picture || !picture->IsValid()) return;
    if (auto* castle = dynamic_cast<CFortressBar*>(m_structure)) {
        castle->Open(picture);
        return;
    }
    // The town's picture is copied into the bar's own picture with its corner at (6, 2). If its
    // file does not load, the bar's picture stays as it is.
    CDIB town;
    if (town.Load("bin\\bitmaps\\" + m_structure->GetPicturePath())) {
        town.Copy(*picture, false, 0, kTownPictureAt.x, kTownPictureAt.y, town.GetWidth(), town.GetHeight(), 0, 0);
    }
}

void CStructureBar::Activate() {
    CSidebar::Activate();
    // The duel records the panel as open only after it is active.
    CStructure* structure = m_structure;
    if (!structure) return;
    if (auto* castle = dynamic_cast<CFortressBar*>(structure)) {
        castle->SetPlacement(&m_window, {GetDrawX(), GetTop()});
    }
    structure->LayoutRecruitButtons();
}

void CStructureBar::Deactivate() {
    if (CStructure* structure = Live()) structure->HideRecruitButtons();
    CSidebar::Deactivate();
}

void CStructureBar::Close() {
    // Must come before m_structure is cleared, because Live compares the duel's open panel with
    // that pointer.
    if (auto* castle = dynamic_cast<CFortressBar*>(Live())) castle->Close();
    CSidebar::Close();
    m_structure = nullptr;
}

bool CDuelRecruitHost::IsTurnOpen() { return m_dlg.IsEndTurnAllowed() && !m_dlg.IsResolving(); }

void CDuelRecruitHost::OpenRecruitDetail(int nation) { ::OpenRecruitDetail(&m_window, nation); }

CCastleControls::CCastleControls(CMageWindow& window)
    : m_window(window), m_host(window, window), m_panel(window, window), m_installed(true) {
    window.SetRecruitButtonMaker([this](CStructure* structure, int nation) -> std::unique_ptr<CRecruitView> {
        return CRecruitButton::Make(m_window, structure, nation, m_host);
    });
    window.SetManaChooser([this](CStructure*) {
        CDeck* deck = m_window.GetDeck();
        // Lives until the lambda returns, so the hold covers the whole run of the mana dialog.
        CMageWindow::CModalHold hold(m_window);
        return RunManaChoice(deck ? deck->GetHouse() : 0, &m_window);
    });
    CBoardWindowPart::SetStructurePanelSource([this](CStructure* structure) -> CSidebar* {
        // One panel: it is pointed at another structure only while it is closed.
        if (m_panel.GetState() != CSidebar::kClosed && m_panel.GetStructure() != structure) return nullptr;
        m_panel.SetStructure(structure);
        return &m_panel;
    });
}

CCastleControls::~CCastleControls() { TearDown(); }

void CCastleControls::TearDown() {
    // The hooks capture this object, so they must be emptied before it dies. The flag lets the
    // destructor call this again after an earlier tear-down without clearing hooks set since.
    if (!m_installed) return;
    m_installed = false;
    m_window.SetRecruitButtonMaker({});
    m_window.SetManaChooser({});
    CBoardWindowPart::SetStructurePanelSource({});
}
