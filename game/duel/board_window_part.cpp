#include "game/duel/board_window_part.h"

#include <cstdlib>

#include "common/log.h"
#include "common/spell_cost.h"
#include "game/duel/creature_button.h"
#include "game/duel/creature_window_part.h"
#include "game/duel/order_agents.h"
#include "game/duel/sidebar.h"
#include "game/duel/spell_button.h"
#include "game/duel/structure_bar.h"
#include "game/rules/creature.h"
#include "game/rules/player.h"
#include "game/rules/spell.h"
#include "platform/core/clock.h"
#include "platform/ui/button.h"

namespace {

CBoardWindowPart::StructurePanelSource& PanelSource() {
    static auto* source = new CBoardWindowPart::StructurePanelSource;
    return *source;
}

CBoardWindowPart* BoardPart(std::unique_ptr<CDuelWindowPart>& part) {
    return dynamic_cast<CBoardWindowPart*>(part.get());
}

}  // namespace

CBoardWindowPart::CBoardWindowPart(CMageWindow& window)
    : m_window(window),
      m_input(window, m_board, this),
      m_counter(
          [&window](const std::string& text, bool shown) {
              CTransparentStatic& label = window.GetWaitLabel();
              if (!label.exists()) return;
              label.setText(text);
              label.show(shown);
          },
          // The document names the opponent in every kind of duel ("TRAINER" in training).
          [&window] { return window.OpponentName(); }, [&window] { window.RingBell(); }) {
    m_board.SetHost(this);
    m_board.View().SetGameWindow(&window);
    m_counter.SetWindow(&window);
    // Pressing a creature of a bar closes the card information panel.
    CCreatureButton::SetInfoPanelCloser([this] { CloseInfoPanel(); });
    if (window.exists()) window.setTimer(kWatchTimer, kWatchMs, [this](std::uintptr_t) { Watch(); });
}

CBoardWindowPart::~CBoardWindowPart() { TearDown(); }

void CBoardWindowPart::SetStructurePanelSource(StructurePanelSource source) { PanelSource() = std::move(source); }

void CBoardWindowPart::Sync() {
    if (m_tornDown) return;
    CSquareGrid* grid = m_window.GetGrid();
    if (!grid || grid == m_board.GetGrid()) return;
    m_board.SetBackground(m_window.GetBitmap(CMageWindow::kBoardPictureIndex));
    m_board.SetLocalIsFirstSeat(m_window.IsLocalFirstSeat());
    m_board.SetGrid(grid);
    SetPieceView(&m_board.View());
    m_board.DrawBoard();
    UpdateManaDisplay();
}

void CBoardWindowPart::Watch() {
    Sync();
    // The opponent's orders came first: the seconds count until the turn executes.
    CGameAgent* agent = m_window.GetGameAgent();
    const bool waiting = agent && agent->IsWaitCounterRunning();
    if (waiting && !m_counter.IsRunning()) {
        m_counter.Start();
    } else if (!waiting && m_counter.IsRunning()) {
        m_counter.Stop();
    }
    // Local orders left waiting too long: the player is told once a turn.
    if (agent) agent->CheckStalled();
}

void CBoardWindowPart::OnSpellListDblClk() {
    CloseInfoPanel();
    CTransparentListBox& list = m_window.GetSpellListBox();
    if (!list.exists()) return;
    const int index = list.curSel();
    const std::uintptr_t data = index >= 0 ? list.itemData(index) : 0;
    list.setCurSel(-1);
    if (CSpell* spell = SpellOfListEntry(m_window, static_cast<std::intptr_t>(data))) OpenInfoPanel(spell);
    m_window.setFocus();
}

void CBoardWindowPart::OpenInfoPanel(CSpell* spell) {
    CloseInfoPanel();
    if (!spell || !m_window.exists()) return;
    CDuelCardHelp::Options options;
    // The information panel shows the big look: name, type line, description and cost.
    options.small = false;
    options.zoom = false;
    options.helpText = m_window.GetSpellHelp(spell->GetId());
    m_info = std::make_unique<CDuelCardHelp>(*spell, &m_window, options);
    if (!m_info->CreateModeless([this] { CloseInfoPanel(); })) m_info.reset();
}

std::optional<plat::Point> CBoardWindowPart::CardBoardPoint(CSpell& spell) const {
    const std::int32_t kind = spell.GetTargetKind();
    CSquare* square = nullptr;
    if (IsMinionTargetKind(kind)) {
        // A minion card without its creature comes from where the game-wide cards come.
        if (CCreature* creature = spell.GetTarget()) square = creature->GetSquare();
        if (!square) return std::nullopt;
    } else if (kind != kTargetGlobal) {
        square = spell.GetTargetSquare();
    }
    if (!square || !m_board.GetGrid()) return std::nullopt;
    const plat::Point p = m_board.SquareToPoint(square);
    if (p.x < 0 && p.y < 0) return std::nullopt;
    return p;
}

void CBoardWindowPart::ShowCardModal(CSpell* spell, CDuelCardHelp::Options options) {
    if (!spell || m_tornDown || !m_window.exists() || !m_window.isVisible() || IsDuelWindowClosing() ||
        m_window.IsDuelEnding() || m_window.IsLeaving() || m_window.IsGameEnded())
        return;
    QM_Misc::Log("Showing " + spell->GetName() + (options.small ? " (small" : " (big") +
                     (options.squandered ? ", squandered)" : options.effectFrame ? ", shown by its effect)" : ")"),
                 6);
    options.boardPoint = CardBoardPoint(*spell);
    options.helpText = m_window.GetSpellHelp(spell->GetId());
    // Board clicks wait while the card is shown; a duel that ends meanwhile leaves after it.
    const bool wasResolving = m_window.IsResolving();
    if (!wasResolving) m_window.SetResolving(true);
    {
        // Held like every box of the duel: a duel that ends under it closes it.
        CMageWindow::CModalHold hold(m_window);
        CDuelCardHelp help(*spell, &m_window, std::move(options));
        help.DoModal();
    }
    if (wasResolving) return;
    m_window.SetResolving(false);
    if (m_window.IsGameEnded()) m_window.ReturnToLobby();
}

void CBoardWindowPart::CloseInfoPanel() {
    if (!m_info) return;
    std::unique_ptr<CDuelCardHelp> info = std::move(m_info);
    if (info->exists()) info->destroy();
}

void CBoardWindowPart::Paint(plat::Dc& dc) {
    Sync();
    // The open side panel at its slide position.
    CSidebar* panel = m_board.GetSidePanel();
    CDIB* picture = panel ? panel->GetPicture() : nullptr;
    if (picture && picture->IsValid()) picture->Draw(dc, panel->GetDrawX(), panel->GetTop(), plat::Rop::SrcCopy);
}

bool CBoardWindowPart::OnLButtonDown(plat::Point p, unsigned /*keys*/) {
    Sync();
    const std::int64_t now = plat::nowMs();
    const bool twice = m_lastPressMs >= 0 && now - m_lastPressMs <= kDoubleClickMs &&
                       std::abs(p.x - m_lastPress.x) <= kDoubleClickSlop &&
                       std::abs(p.y - m_lastPress.y) <= kDoubleClickSlop;
    m_lastPress = p;
    if (twice) {
        m_lastPressMs = -1;
        m_input.OnLButtonDblClk(p);
        return false;
    }
    m_lastPressMs = now;
    m_input.OnLButtonDown(p);
    return false;
}

bool CBoardWindowPart::OnLButtonUp(plat::Point p, unsigned /*keys*/) {
    // A press that ended elsewhere (a drag) starts no double click.
    if (std::abs(p.x - m_lastPress.x) > kDoubleClickSlop || std::abs(p.y - m_lastPress.y) > kDoubleClickSlop)
        m_lastPressMs = -1;
    m_input.OnLButtonUp(p);
    return false;
}

bool CBoardWindowPart::OnMouseMove(plat::Point p, unsigned /*keys*/) {
    m_input.OnMouseMove(p);
    return m_input.IsDragging();
}

void CBoardWindowPart::UpdateManaDisplay() {
    CPlayer* local = m_window.GetLocalPlayer();
    if (!local || m_tornDown) return;
    m_board.DrawManaDisplay(local->GetPool());
}

void CBoardWindowPart::TearDown() {
    if (m_tornDown) return;
    m_tornDown = true;
    if (m_window.exists()) m_window.killTimer(kWatchTimer);
    m_counter.Stop();
    CCreatureButton::SetInfoPanelCloser({});
    CloseInfoPanel();
    m_board.CloseSidePanel();
    if (&GetPieceView() == &m_board.View()) SetPieceView(nullptr);
    // The squares and groups are still there: sprites and animations go first.
    m_board.SetGrid(nullptr);
    m_board.SetHost(nullptr);
    m_creatures = nullptr;
}

// ---- The board's host ----

void CBoardWindowPart::InvalidateRect(const plat::Rect& rect) {
    if (m_window.exists()) m_window.invalidate(rect, false);
}

void CBoardWindowPart::RepaintNow() { m_window.RepaintNow(); }

void CBoardWindowPart::ShowTurnButtons(bool show) {
    if (plat::Button* end = m_window.GetEndTurnButton(); end && end->exists()) end->show(show);
    if (plat::Button* menu = m_window.GetMenuButton(); menu && menu->exists()) menu->show(show);
}

void CBoardWindowPart::MoveChat(const plat::Rect& output, const plat::Rect& input) {
    if (m_window.GetChatOutput().exists()) m_window.GetChatOutput().move(output);
    if (m_window.GetChatInput().exists()) m_window.GetChatInput().move(input);
}

void CBoardWindowPart::ShowSquareOnBar(CSquare* square, bool force) {
    if (m_creatures) {
        m_creatures->ShowSquareOnBar(square, force);
        return;
    }
    // Without the window's bars the duel services are told of a square not shown yet.
    if (square && (force || !m_window.CreatureBarShows(square))) m_window.ShowSquareOnBar(square);
}

void CBoardWindowPart::ShowVortexOrWorld(int view) {
    if (m_creatures) m_creatures->ShowVortexOrWorld(view);
}

bool CBoardWindowPart::IsInVortexCorner(plat::Point p) { return IsInLowerRightBar(p.x, p.y); }

bool CBoardWindowPart::IsInWorldCorner(plat::Point p) { return IsInUpperRightBar(p.x, p.y); }

void CBoardWindowPart::SidePanelClosed(CSidebar* panel) {
    if (m_creatures && m_creatures->SidePanelClosed(panel)) return;
    m_window.SetOpenStructurePanel(nullptr);
}

// ---- The input's host ----

bool CBoardWindowPart::InCreatureBar(plat::Point p) { return m_creatures && m_creatures->InCreatureBar(p); }

void CBoardWindowPart::ClearBarSelection() {
    if (m_creatures) m_creatures->ClearBarSelection();
}

CSidebar* CBoardWindowPart::StructurePanel(CStructure* structure) {
    if (!structure || m_tornDown || !PanelSource()) return nullptr;
    return PanelSource()(structure);
}

void CBoardWindowPart::CaptureMouse(bool capture) {
    if (!m_window.exists()) return;
    if (capture) {
        m_window.setCapture();
    } else if (m_window.hasCapture()) {
        m_window.releaseCapture();
    }
}

// ---- The duel window's board side ----

void CMageWindow::CreateBoardView() { m_boardView = std::make_unique<CBoardWindowPart>(*this); }

void CMageWindow::CreateSidePanels() {
    // The creature bar at the left, the combat panel as the board's side panel.
    CBoardWindowPart* board = BoardPart(m_boardView);
    auto creatures = std::make_unique<CCreatureWindowPart>(*this, board ? &board->Board() : nullptr);
    if (board) board->SetCreaturePart(creatures.get());
    m_panels.push_back(std::move(creatures));
    // The structure bar, the recruit buttons and the mana choice.
    m_panels.push_back(std::make_unique<CCastleControls>(*this));
}

void CMageWindow::RedrawSquare(CSpellHost* host) {
    CBoardWindowPart* part = BoardPart(m_boardView);
    CSquare* square = host ? host->AsSquare() : nullptr;
    if (part && square && part->Board().GetGrid()) part->Board().Painter().Draw(square, 0);
}

bool CMageWindow::PumpForWait() {
    CBoardWindowPart* part = BoardPart(m_boardView);
    return part && part->Board().View().PumpForWait();
}

CSquare* CMageWindow::GetSelectedSquare() {
    CBoardWindowPart* part = BoardPart(m_boardView);
    return part ? part->Board().GetSelectedSquare() : nullptr;
}

void CMageWindow::ClearSelectedSquare() {
    CBoardWindowPart* part = BoardPart(m_boardView);
    if (part && part->Board().GetGrid() && part->Board().GetGrid() == GetGrid())
        part->Board().SelectSquare(nullptr, false, false);
}

void CMageWindow::CloseSidePanels() {
    if (CBoardWindowPart* part = BoardPart(m_boardView)) {
        part->Board().CloseSidePanel();
        part->CloseInfoPanel();
    }
    CMageDlg::CloseSidePanels();
}

void CMageWindow::ShowResolvedCard(CSpell* spell, bool mine, bool squandered) {
    // The own cards in the small look, which goes by itself; the opponent's in the big one,
    // which waits for a click.
    CDuelCardHelp::Options options;
    options.small = mine;
    options.squandered = squandered;
    if (CBoardWindowPart* part = BoardPart(m_boardView)) part->ShowCardModal(spell, std::move(options));
}

void CMageWindow::ShowCard(CSpell* spell) {
    CDuelCardHelp::Options options;
    options.small = true;
    options.effectFrame = true;
    if (CBoardWindowPart* part = BoardPart(m_boardView)) part->ShowCardModal(spell, std::move(options));
}

void CMageWindow::RecruitOrdersChanged(CSquare* square) {
    // The square's stars and the bar's pending cells are drawn from the orders. The square is
    // drawn in full (the squares behind it first): a star that goes leaves no pixel behind.
    CBoardWindowPart* part = BoardPart(m_boardView);
    if (part && square && part->Board().GetGrid()) part->Board().Painter().Draw(square, kDrawFull);
    if (CCreatureWindowPart* creatures = part ? part->GetCreaturePart() : nullptr) {
        if (creatures->Bar().exists()) creatures->Bar().invalidate(false);
    }
}

void CMageWindow::OnSpellListDblClk() {
    if (CBoardWindowPart* part = BoardPart(m_boardView)) part->OnSpellListDblClk();
}

CBoardInput* CMageWindow::GetBoardInput() {
    CBoardWindowPart* part = BoardPart(m_boardView);
    if (!part) return nullptr;
    // The board takes a duel that started since the window last painted.
    part->Sync();
    return &part->Input();
}
