/*
 * Plays cards of a headless duel with simulated mouse presses, moves and releases over card
 * buttons in a window of its own. While the object lives it is the hand host: ShowHand lays out
 * the buttons, DragTo drives one of them, and the host methods answer from the duel dialog or from
 * the board. A drag can end the duel, so the code keeps the duel window's handle and asks again
 * between steps, dropping the card buttons before a freed spell could be read. Buttons and bar are
 * children of the window and must go before it.
 */
#include "drag_hand.h"

#include <algorithm>

#include "game/duel/game_board.h"
#include "game/duel/mage_dlg.h"
#include "game/duel/small_card.h"
#include "game/rules/creature.h"
#include "game/rules/global_spells.h"
#include "game/rules/group.h"
#include "game/rules/player.h"
#include "game/rules/spell.h"
#include "game/rules/spell_list.h"
#include "game/rules/square.h"
#include "game/rules/square_grid.h"
#include "platform/backend/headless/headless.h"
#include "platform/core/display.h"
#include "platform/core/event_loop.h"
#include "platform/core/window.h"

namespace {
// Corner of the plain cell grid, used when no board is set. SquarePoint and SquareAtPoint must
// agree on it: cell (2, 3) has its middle at (307, 307), and (307 - 232) / 30 = 2, (307 - 202) /
// 30 = 3 lead back.
constexpr int kBoardLeft = 232;
constexpr int kBoardTop = 202;
}  // namespace

// One plain button per member of the shown group, left of the board.
class CDragHand::CBar : public CCardBar {
public:
    explicit CBar(plat::Window& window) : m_window(window) {}
    void Show(CGroup* group) {
        // Buttons are rebuilt only when the group changes, so a pointer from GetCreatureButton
        // stays valid while the same group is shown.
        if (group == m_group) return;
        m_buttons.clear();
        m_group = group;
        int y = 200;
        for (CCreature* member : group ? group->GetMembers() : std::vector<CCreature*>{}) {
            auto button = std::make_unique<plat::Window>();
            plat::CreateParams p;
            p.parent = &m_window;
            p.rect = plat::Rect::fromXywh(10, y, 200, 40);
            p.visible = true;
            button->create(p);
            m_buttons.emplace_back(member, std::move(button));
            // Buttons 40 high at a step of 45 leave a gap of 5: tops at 200, 245, 290.
            y += 45;
        }
    }
    CGroup* GetShownGroup() override { return m_group; }
    plat::Window* GetCreatureButton(CCreature* member) override {
        for (auto& [m, b] : m_buttons)
            if (m == member) return b.get();
        return nullptr;
    }
    void HideGroup() override { Show(nullptr); }

private:
    plat::Window& m_window;
    CGroup* m_group = nullptr;
    std::vector<std::pair<CCreature*, std::unique_ptr<plat::Window>>> m_buttons;
};

CDragHand::CDragHand(CMageDlg& dlg) : m_dlg(dlg), m_previous(GetHandHost()) {
    // A window needs a display; one that is already installed is kept.
    if (!plat::display()) plat::headless::install({1024, 768});
    plat::CreateParams p;
    p.kind = plat::WindowKind::Frame;
    // The board's points and the bar's buttons need no more than 800 x 602 from the corner:
    // the buttons of a duel window in the middle of the screen stay clear, and the window
    // shows only while a card is dragged.
    p.rect = plat::Rect::fromXywh(0, 0, 800, 602);
    p.visible = false;
    m_window.create(p);
    // A dialog that is no window leaves the handle at 0, which the running checks read as "no
    // window to wait for".
    if (auto* duel = dynamic_cast<plat::Window*>(&dlg)) m_duelWindow = duel->handle();
    m_bar = std::make_unique<CBar>(m_window);
    // Comes last, because the host methods hand out the window and the bar made above.
    SetHandHost(this);
}

CDragHand::~CDragHand() {
    ClearHand();
    m_bar.reset();
    m_window.destroy();
    // The previous host belonged to the duel window: gone with it, nothing is restored.
    if (GetHandHost() == this) SetHandHost(IsDuelAlive() ? m_previous : nullptr);
}

void CDragHand::ClearHand() {
    // The selection is emptied while the cards still exist. This also runs in the middle of a
    // drag, as the stop callback of DragTo.
    m_selection.SetCurrent(nullptr);
    m_selection.SetPending(nullptr);
    m_cards.clear();
    if (m_bar) m_bar->HideGroup();
}

void CDragHand::ShowHand() {
    ClearHand();
    CPlayer* me = m_dlg.GetLocalPlayer();
    if (!me) return;
    for (const CPlayer::HandCard& card : me->GetHandPlaces()) {
        // An empty place is skipped but the others keep their own x, so gaps in the hand stay
        // visible.
        if (!card.spell) continue;
        auto small = std::make_unique<CSmallCard>(*card.spell);
        small->Draw(&m_window, card.x, CPlayer::kHandTop, 1, 0);
        m_cards.emplace_back(card.spell, std::move(small));
    }
}

plat::WindowHandle CDragHand::WindowOf(CMageDlg& dlg) {
    auto* window = dynamic_cast<plat::Window*>(&dlg);
    return window ? window->handle() : 0;
}

bool CDragHand::IsDuelRunning(CMageDlg& dlg, plat::WindowHandle duelWindow) {
    // The handle is looked up first: once the window is gone, the short circuit keeps dlg from
    // being touched at all.
    return (duelWindow == 0 || plat::Window::fromHandle(duelWindow) != nullptr) && !dlg.IsGameEnded() &&
           dlg.GetLocalPlayer();
}

bool CDragHand::Drag(plat::Window& window, plat::Point from, plat::Point to, const std::function<bool()>& running,
                     const std::function<void()>& stop) {
    // What is pending runs first: it may end the duel.
    plat::pumpPending();
    if (!running()) {
        stop();
        return false;
    }
    constexpr int kSteps = 4;
    bool held = true;
    plat::headless::mouseDown(window, from);
    for (int i = 1; i <= kSteps && held; ++i) {
        // Asked before each move, since handling the one before may have ended the duel. From
        // (100, 100) to (300, 180) the moves go to (150, 120), (200, 140), (250, 160) and (300,
        // 180); multiplying before dividing makes the last one land exactly on the target.
        held = running();
        if (held) {
            plat::headless::mouseMove(
                window, {from.x + (to.x - from.x) * i / kSteps, from.y + (to.y - from.y) * i / kSteps});
        }
    }
    held = held && running();
    if (!held) stop();
    // Released on both outcomes, so no press is left hanging for the next drag.
    plat::headless::mouseUp(window, held ? to : from);
    return held;
}

bool CDragHand::IsDuelAlive() const { return m_duelWindow == 0 || plat::Window::fromHandle(m_duelWindow) != nullptr; }

bool CDragHand::IsInHand(const CSpell* spell) const {
    if (!spell || !IsDuelRunning(m_dlg, m_duelWindow)) return false;
    for (CSpellList* n = m_dlg.GetLocalPlayer()->GetHand(); n; n = n->GetNext()) {
        if (n->GetSpell() == spell) return true;
    }
    return false;
}

bool CDragHand::DragTo(CSpell* spell, plat::Point to) {
    auto it = std::find_if(m_cards.begin(), m_cards.end(), [spell](const auto& c) { return c.first == spell; });
    // A negative x is SquarePoint's answer for a square that no point shows; no mouse event is
    // sent then.
    if (it == m_cards.end() || !it->second->GetButton() || to.x < 0) return false;
    const plat::Rect r = it->second->GetButton()->rect();
    m_window.show();
    m_window.bringToTop();
    // Step by step, so that the buttons go the moment their spells go: a button left
    // behind would read its freed spell on the next move.
    const bool dropped = Drag(
        m_window, {(r.left + r.right) / 2, (r.top + r.bottom) / 2}, to, [&] { return IsInHand(spell); },
        [this] { ClearHand(); });
    m_window.hide();
    // The drop itself can end the duel, so this check must come before IsOnCastList reads the
    // dialog.
    if (!IsDuelRunning(m_dlg, m_duelWindow)) {
        ClearHand();
        return false;
    }
    return dropped && IsOnCastList(spell);
}

plat::Point CDragHand::SquarePoint(CSquare* square) const {
    if (m_board) {
        // The middle of the square's diamond.
        const plat::Point corner = m_board->SquareToPoint(square);
        const plat::Point mid{corner.x + 40, corner.y + 20};
        // Asks the board back which square lies there, so a drop is never aimed at a neighbour
        // that answers for the same point.
        return m_board->SquareAtPoint(mid.x, mid.y) == square ? mid : plat::Point{-1, -1};
    }
    const plat::Point local = CSquareGrid::ToLocalView(square->GetX(), square->GetY());
    return {kBoardLeft + local.x * kCell + kCell / 2, kBoardTop + local.y * kCell + kCell / 2};
}

plat::Point CDragHand::MemberPoint(CCreature* member) {
    // Shown first, because the button whose middle is returned exists only while its group is on
    // the bar.
    m_bar->Show(member ? member->GetGroup() : nullptr);
    plat::Window* button = m_bar->GetCreatureButton(member);
    if (!button) return {0, 0};
    const plat::Rect r = button->rect();
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

CCardBar* CDragHand::GetCreatureBar() { return m_bar.get(); }

CSquare* CDragHand::SquareAtPoint(plat::Point p) {
    if (m_board) return m_board->SquareAtPoint(p.x, p.y);
    // Checked before dividing, as integer division rounds toward zero: x = 210 would give (210 -
    // 232) / 30 = 0 and pass for the first column.
    if (p.x < kBoardLeft || p.y < kBoardTop || !m_dlg.GetGrid()) return nullptr;
    const int x = (p.x - kBoardLeft) / kCell;
    const int y = (p.y - kBoardTop) / kCell;
    if (x >= CSquareGrid::kSize || y >= CSquareGrid::kSize || !CSquareGrid::IsBoardCell(x, y)) return nullptr;
    return m_dlg.GetGrid()->GetSquare(x, y);
}

bool CDragHand::IsTurnOpen() { return m_dlg.IsEndTurnAllowed() && !m_dlg.IsResolving(); }

bool CDragHand::IsOnCastList(CSpell* spell) {
    return spell && m_dlg.GetCastList() && m_dlg.GetCastList()->Contains(spell);
}

int CDragHand::CastSpell(CSpell* spell) { return m_dlg.CastSpell(spell); }

bool CDragHand::GlobalAdmits(CSpell* spell) {
    // The kind is tested first, so the global list is asked only about global spells.
    return spell && spell->GetTargetKind() == kTargetGlobal && m_dlg.GetGlobalSpells()->CanAddSpell(false, spell);
}
