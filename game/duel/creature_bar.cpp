/*
 * Keeps a panel beside the board in step with one square: its terrain picture, its members'
 * pictures and a spell list in a list box the bar is handed. SetSquare, SelectCell and
 * ShowVortexOrWorld change m_shown, m_selected and m_view, and CollectEntries reads these three to
 * decide what is listed, a selected cell winning over the view. A combat bar starts hidden and
 * shows no members until Activate has set its state, so its square is set first, then it is
 * activated, then deactivated and closed.
 */
#include "game/duel/creature_bar.h"

#include <algorithm>

#include "common/directories.h"
#include "common/log.h"
#include "common/transparent_controls.h"
#include "game/duel/card_info.h"
#include "game/duel/creature_button.h"
#include "game/duel/mage_dlg.h"
#include "game/duel/minion_picture.h"
#include "game/duel/recruit_button.h"
#include "game/rules/battle.h"
#include "game/rules/creature.h"
#include "game/rules/duel_services.h"
#include "game/rules/global_spells.h"
#include "game/rules/group.h"
#include "game/rules/spell.h"
#include "game/rules/square.h"
#include "platform/ui/list_box.h"

namespace {

// One source serves all bars. The local static is built on first use, so a source can be set
// before a bar exists.
std::function<CSpell*()>& PendingDiscardSource() {
    static std::function<CSpell*()> source;
    return source;
}

// Null both for a missing creature and for one without a minion picture, so callers need a single
// test.
CMinionPicture* MinionPicture(CCreature* creature) {
    return creature ? dynamic_cast<CMinionPicture*>(creature->GetPicture()) : nullptr;
}

}  // namespace

CCreatureBar::CCreatureBar(plat::Window& host, int x, int y, int width, int height, bool combat,
                           plat::ListBox* spellList)
    : m_host(host), m_spellList(spellList), m_combat(combat) {
    plat::CreateParams params;
    params.parent = &host;
    params.rect = plat::Rect::fromXywh(x, y, width, height);
    params.visible = !combat;
    create(params);
}

CCreatureBar::~CCreatureBar() {
    // The buttons still in this bar belong to living pictures (a picture takes its button
    // with it): those pictures go before the bar does. The shown square may be gone by now.
    for (plat::Window* child : children()) {
        if (auto* button = dynamic_cast<CCreatureButton*>(child)) button->GetPicture().GetCreature().ReleasePicture();
    }
}

// ---- Side panel ----

void CCreatureBar::Open() {
    // TerrainPicture is asked directly, not TerrainPictureName, so the picture loads again even
    // when m_view already holds this terrain, and m_view stays as it is.
    if (!m_shown || !m_shown->HasGroup()) return;
    const std::string name = TerrainPicture(m_shown->GetTerrainType());
    m_pictureName = name;
    m_state = kOpening;
    LoadPicture();
}

void CCreatureBar::Activate() {
    // The state comes first: in any other state ShowGroup returns early for a combat bar and no
    // member would appear.
    m_state = kActive;
    show();
    ShowGroup(m_shown, false);
    // A panel opened outside a fight has no battle to start.
    if (CBattle* battle = CBattle::GetCurrent()) battle->Start();
}

void CCreatureBar::Deactivate() {
    // m_shown is kept, so a later Activate shows the same square again, with no cell selected.
    HideGroup();
    m_state = kDeactivated;
    if (m_combat) hide();
}

// HideGroup finds its group through m_shown, which is null after this call. To take the members'
// pictures off the bar, Deactivate has to run before Close.
void CCreatureBar::Close() {
    CDuelServices& duel = GetDuelServices();
    if (m_shown) duel.RedrawSquare(m_shown);
    if (m_second) duel.RedrawSquare(m_second);
    m_shown = nullptr;
    m_second = nullptr;
    // Only a fight that is over may be ended here: ending one early would end it on this
    // computer alone.
    if (CBattle* battle = CBattle::GetCurrent(); battle && battle->HasEnded()) battle->Reset();
    m_state = kDeactivated;
    if (m_combat) hide();
}

bool CCreatureBar::LoadPicture() {
    const std::string path = FormatPath(QM_Misc::kBitmapDir, m_pictureName);
    // Failed loads count too.
    ++m_loads;
    if (!m_combat) {
        // Freed before the load, so a missing file leaves no picture and the host's shows through
        // instead of the previous terrain.
        m_picture.Free();
        const bool loaded = !path.empty() && m_picture.Load(path);
        invalidate(false);
        return loaded;
    }
    CDIB terrain;
    if (!path.empty()) terrain.Load(path);
    m_picture.Free();
    // A combat panel is composed in a new image. When the terrain file is missing the board strip
    // is still kept and shown, though the result is false.
    if (!m_picture.CreateImage(kWidth, kHeight)) return false;
    // The board beside the panel, mirrored, with the terrain over it.
    if (m_board && m_board->IsValid()) m_board->CopyMarked(m_picture, 0, 0, -231, 439, 0, 160, 0);
    if (terrain.IsValid()) terrain.Copy(m_picture, false, 0, 6, 3, terrain.GetWidth(), terrain.GetHeight(), 0, 0);
    invalidate(false);
    return terrain.IsValid();
}

void CCreatureBar::onPaint(plat::Dc& dc) {
    // Without a picture the host's own picture shows.
    if (m_picture.IsValid()) m_picture.Draw(dc, 0, 0, plat::Rop::SrcCopy);
    PaintPendingRecruits(dc);
}

int CCreatureBar::CountPendingRecruits(CSquare* square) {
    CMageDlg* duel = square ? FindMageDlg() : nullptr;
    if (!duel) return 0;
    return static_cast<int>(std::count_if(duel->GetRecruitOrders().begin(), duel->GetRecruitOrders().end(),
                                          [square](const CMageDlg::RecruitOrder& o) { return o.square == square; }));
}

void CCreatureBar::PaintPendingRecruits(plat::Dc& dc) {
    // The recruits ordered on the shown square this turn, made when the turn's orders are
    // exchanged: drawn in the cells after the members, darkened, until then.
    CMageDlg* duel = FindMageDlg();
    if (m_combat || !m_shown || !duel) return;
    CGroup* group = m_shown->GetGroup();
    // Without a group the first order takes cell 0. With 6 members and 3 orders, cells 6 and 7 are
    // drawn and the third order is left out.
    int cell = group ? group->CountMembers() : 0;
    for (const CMageDlg::RecruitOrder& order : duel->GetRecruitOrders()) {
        if (order.square != m_shown) continue;
        if (cell >= kCells) break;
        // The cell is used up before the picture is fetched, so an order without a picture leaves
        // a gap and the later ones keep their places.
        const plat::Point at = CellPosition(cell++, false);
        CDIB picture;
        if (!GetPotentialPicture(order.nation, picture)) continue;
        if (const CDIB* mark = GetRecruitOverlay(order.profession, 0); mark && mark->IsValid())
            mark->DrawTransparent(picture, true, 0, 0, mark->GetWidth(), mark->GetHeight(), 0, 0, false);
        plat::Surface pending = picture.ToSurface();
        for (int y = 0; y < pending.height(); ++y) {
            plat::Pixel555* row = pending.row(y);
            // Shifting right halves the three 5-bit channels at once, and the mask 0x3DEF drops
            // the bit that slips from one channel into the next. White, 0x7FFF, becomes 0x3DEF: 31
            // turns into 15 in each channel.
            for (int x = 0; x < pending.width(); ++x) {
                // Every other pixel of a checker darkened: the recruit is not there yet.
                if (((x + y) & 1) == 0) row[x] = static_cast<plat::Pixel555>((row[x] >> 1) & 0x3DEF);
            }
        }
        dc.blit(at.x, at.y, pending);
    }
}

// The point is relative to the bar, so the bar's own corner is added for the host: with the bar at
// (10, 20), a press at (5, 5) is sent as (15, 25).
void CCreatureBar::onLButtonDown(plat::Point p, unsigned keys) {
    m_host.send(plat::msg::LButtonDown, keys, plat::packPoint(p + rect().topLeft()));
}

void CCreatureBar::onLButtonUp(plat::Point p, unsigned keys) {
    m_host.send(plat::msg::LButtonUp, keys, plat::packPoint(p + rect().topLeft()));
}

// ---- Squares and cells ----

std::string CCreatureBar::TerrainPicture(int terrain) {
    // The view codes 8 and 9 share this switch with the terrain kinds, which have pictures of
    // their own only up to 7. Plains, kind 0, is the default.
    switch (terrain) {
        case 1: return "sidebars\\terrain\\forest.bmp";
        case 2: return "sidebars\\terrain\\sea.bmp";
        case 3: return "sidebars\\terrain\\mountain.bmp";
        case 4: return "sidebars\\terrain\\desert.bmp";
        case 5: return "sidebars\\terrain\\volcano.BMP";
        case 6: return "sidebars\\terrain\\void.bmp";
        case 7: return "sidebars\\terrain\\swamp.bmp";
        case kViewVortex: return "sidebars\\terrain\\vortex.bmp";
        case kViewWorld: return "sidebars\\terrain\\world.bmp";
        default: return "sidebars\\terrain\\plains.BMP";
    }
}

// An empty result tells SetSquare to keep the loaded picture. A plain bar with m_view 3 returns
// empty for terrain 3, while terrain 1 sets the view to 1 and returns the forest. A combat bar
// gets a name for any square, so its board strip is copied anew as well.
std::string CCreatureBar::TerrainPictureName(CSquare* square) {
    if (!square) return {};
    const int terrain = square->GetTerrainType();
    if (!m_combat && m_view == terrain) return {};
    // Ice and unknown kinds show the plains and leave the view as it was.
    if (terrain >= 0 && terrain <= 7) m_view = terrain;
    return TerrainPicture(terrain >= 0 && terrain <= 7 ? terrain : 0);
}

// Two columns of four, 88 pixels apart downwards. A plain bar fills the right column first, a
// combat bar the left: index 5 is row 1 of the second column, so (7, 102) plain and (120, 102) in
// combat.
plat::Point CCreatureBar::CellPosition(int index, bool combat) {
    const int row = index % 4;
    const bool first = index < 4;
    const int x = combat ? (first ? 14 : 120) : (first ? 113 : 7);
    return {x, 14 + 88 * row};
}

CGroup* CCreatureBar::GetGroup() const { return m_shown ? m_shown->GetGroup() : nullptr; }

void CCreatureBar::SetSquare(CSquare* square, bool clearSelection) {
    // For the square already shown, the picture and the members are left alone; only the list may
    // be filled again.
    if (square != m_shown) {
        const std::string name = TerrainPictureName(square);
        if (!name.empty()) {
            m_pictureName = name;
            LoadPicture();
        }
        ShowGroup(square, IsActive());
    }
    // No square lists nothing: entries of the square that went must not stay.
    if (clearSelection || !m_shown) {
        if (clearSelection) m_selected = -1;
        FillSpellList();
    }
    invalidate(false);
}

bool CCreatureBar::RefreshSquare(CSquare* square) {
    if (!square || square != m_shown) return false;
    // With no cell selected the flag is true, which makes SetSquare refill the list. With a cell
    // selected it is false, and only a repaint follows.
    SetSquare(square, m_selected == -1);
    return true;
}

void CCreatureBar::ShowGroup(CSquare* square, bool refresh) {
    // The old group is hidden while it can still be reached through m_shown. This also drops the
    // selection, so an index from the old group does not mark a member of the new one.
    if (m_shown != square && m_shown && m_shown->HasGroup()) HideGroup(m_shown->GetGroup());
    m_shown = square;
    if (!square || !square->HasGroup() || (m_combat && m_state != kActive)) return;
    int cell = 0;
    for (CCreature* member : square->GetGroup()->GetMembers()) {
        if (cell >= kCells) break;
        auto* picture = dynamic_cast<CMinionPicture*>(member->MakePicture(m_combat ? 1 : 0));
        if (!picture) continue;
        const plat::Point at = CellPosition(cell, m_combat);
        const bool selected = cell == m_selected;
        picture->SetSelected(selected);
        picture->Draw(this, at.x, at.y, selected ? 0 : (refresh ? 1 : 0), kMinionPlain);
        m_host.updateNow();
        ++cell;
    }
}

void CCreatureBar::HideGroup(CGroup* group) {
    // Only with a cell selected does the list hold a creature's spells, which must go with its
    // picture. Otherwise it holds the spells of the square or view and stays. The test has to
    // precede the reset of m_selected below.
    if (m_selected != -1 && m_spellList) {
        m_spellList->resetContent();
        m_listed.clear();
        InvalidateListArea();
    }
    if (!group) group = GetGroup();
    if (group) {
        for (CCreature* member : group->GetMembers()) {
            member->ReleasePicture();
            m_host.updateNow();
        }
    }
    m_selected = -1;
}

bool CCreatureBar::SelectCell(int index) {
    CGroup* group = GetGroup();
    if (index == m_selected || !group) return false;
    const int flags = DrawFlags();
    // The old cell is redrawn unselected while m_selected still names it.
    if (m_selected != -1) {
        if (CMinionPicture* old = MinionPicture(group->GetMemberAt(m_selected))) {
            old->SetSelected(false);
            old->Redraw(this, 1, flags);
        }
    }
    m_selected = index;
    // Index -1 clears the selection. SetSquare sees the same square, so it leaves the pictures
    // alone and refills the list from the square or the view.
    if (index == -1) {
        SetSquare(m_shown, true);
        return true;
    }
    if (CMinionPicture* picture = MinionPicture(group->GetMemberAt(index))) {
        picture->SetSelected(true);
        picture->Redraw(this, 1, flags);
    }
    FillSpellList();
    return true;
}

void CCreatureBar::ShowVortexOrWorld(int view) {
    m_view = view == kViewVortex ? kViewVortex : kViewWorld;
    m_pictureName = TerrainPicture(m_view);
    LoadPicture();
    // The selection goes before the list is filled, because CollectEntries would otherwise list
    // the selected creature and not the view.
    m_selected = -1;
    FillSpellList();
    invalidate(false);
}

// ---- The spell list ----

void CCreatureBar::AddHostSpells(CSpellHost* host, Entries& entries) {
    if (!host) return;
    for (CSpellList* n = host->GetAttachedHead(); n; n = n->GetNext()) {
        CSpell* spell = n->GetSpell();
        if (spell && !n->IsMarked() && spell->IsVisible()) entries.emplace_back(spell->GetName(), spell);
    }
    // Pending spells stand in brackets after the attached ones and are listed even when not
    // visible. Marked entries are left out of both.
    for (CSpellList* n = host->GetPendingSpells(); n; n = n->GetNext()) {
        CSpell* spell = n->GetSpell();
        if (spell && !n->IsMarked()) entries.emplace_back("(" + spell->GetName() + ")", spell);
    }
}

CCreatureBar::Entries CCreatureBar::CollectEntries() const {
    Entries entries;
    // A selected cell whose group or member is gone gives an empty list; it does not fall back to
    // the square's spells.
    if (m_selected != -1) {
        CGroup* group = GetGroup();
        AddHostSpells(group ? group->GetMemberAt(m_selected) : nullptr, entries);
        return entries;
    }
    if (m_view == kViewVortex) {
        auto source = PendingDiscardSource();
        if (CSpell* card = source ? source() : nullptr) entries.emplace_back("(" + card->GetName() + ")", card);
        return entries;
    }
    if (m_view == kViewWorld) {
        AddHostSpells(GetDuelServices().GetGlobalSpells(), entries);
        return entries;
    }
    AddHostSpells(m_shown, entries);
    return entries;
}

void CCreatureBar::InvalidateListArea() {
    // A transparent list box shows what lies behind it, so the parent's area is invalidated with
    // it.
    if (auto* list = dynamic_cast<CTransparentListBox*>(m_spellList)) {
        list->InvalidateParentArea(true);
    } else if (m_spellList) {
        m_spellList->invalidate(true);
    }
}

void CCreatureBar::FillSpellList() {
    // Cleared even without a list box, so that no pointers to earlier spells remain.
    m_listed.clear();
    if (!m_spellList) return;
    m_spellList->resetContent();
    if (m_selected != -1) InvalidateListArea();
    for (const auto& [text, spell] : CollectEntries()) {
        // The spell is attached at the index addString returns, so text and spell stay paired
        // wherever the box puts the entry.
        const int index = m_spellList->addString(text);
        m_spellList->setItemData(index, reinterpret_cast<std::uintptr_t>(spell));
        m_listed.push_back(spell);
    }
}

CSpell* CCreatureBar::GetListedSpell(int index) const {
    if (!m_spellList) return nullptr;
    // The stored value is only compared, not followed, since the spell may be gone by now. The
    // pointer returned comes from the newly collected entries.
    const std::uintptr_t data = m_spellList->itemData(index);
    if (data == 0) return nullptr;
    // The entry's spell counts only while what the bar shows still holds it.
    for (const auto& entry : CollectEntries()) {
        if (reinterpret_cast<std::uintptr_t>(entry.second) == data) return entry.second;
    }
    return nullptr;
}

void CCreatureBar::OnSpellLeftPlay(CSpell* spell) {
    // The refill reads the hosts as they are now, so the spell must already be unlinked or marked
    // there, or it would be listed again.
    if (std::find(m_listed.begin(), m_listed.end(), spell) != m_listed.end()) FillSpellList();
}

void CCreatureBar::SetPendingDiscardSource(std::function<CSpell*()> source) {
    // Replaces any earlier source. An empty function leaves the vortex list empty.
    PendingDiscardSource() = std::move(source);
}

