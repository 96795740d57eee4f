/*
 * Lets the player recruit by pressing a nation's picture button and releasing it over a slot of
 * the parent window. A press first takes back what the button had ordered; the release then finds
 * the slot and asks the structure for a warrior or archer, or the fortress bar for mana. The
 * button records a choice only when it is accepted, marks its offer used and draws an overlay into
 * its own copy of the nation picture. The source pictures and the cursors are loaded once and
 * shared by all buttons.
 */
#include "game/duel/recruit_button.h"

#include <array>
#include <map>

#include "common/log.h"
#include "common/resources.h"
#include "game/duel/fortress_bar.h"
#include "game/rules/board_types.h"
#include "game/rules/duel_services.h"
#include "game/rules/square.h"
#include "platform/ui/cursors.h"

namespace {

// The position in the list is the bit number of the nation, so the order must not change: nation 8
// is 1 << 3 and gives "elf".
constexpr const char* kNationFiles[] = {"cyclops", "djinn", "dwarf",  "elf",   "gargoyle", "human",
                                        "imp",     "keeper", "misfit", "satyr", "shadow",   "vision"};
// Overlays by mana bit order: 1 order, 2 strife, 4 clarity, 8 mystery, 16 will, 32 world.
constexpr const char* kManaFiles[] = {"order", "strife", "clarity", "mystery", "will", "world"};
constexpr const char* kFolder = "bin\\bitmaps\\recruits\\potentials\\";
constexpr const char* kPressedLook = "bin\\bitmaps\\cards\\cardhi.bmp";

struct PotentialPictures {
    bool loaded = false;
    std::array<CDIB, 12> nations;
    std::array<CDIB, 6> mana;
    CDIB sword;
    CDIB arrow;
    CDIB pressed;
};

// Built on first use and kept until the program ends, so pointers into it stay valid.
PotentialPictures& Pictures() {
    static PotentialPictures pictures;
    return pictures;
}

// 0..11 for a nation bit, -1 otherwise.
int NationIndex(int nation) {
    for (int i = 0; i < 12; ++i) {
        if (nation == (1 << i)) return i;
    }
    return -1;
}

// Takes exactly one bit: 16 gives 4, "will", while 0 or a mix such as 3 gives -1.
int ManaIndex(int bit) {
    for (int i = 0; i < 6; ++i) {
        if (bit == (1 << i)) return i;
    }
    return -1;
}

}  // namespace

void LoadPotentialPictures() {
    PotentialPictures& p = Pictures();
    if (p.loaded) return;
    // Set before loading, so a file that fails is not tried again; users test IsValid on the
    // picture instead.
    p.loaded = true;
    const std::string folder = kFolder;
    for (int i = 0; i < 12; ++i) p.nations[i].Load(folder + kNationFiles[i] + "1.bmp");
    for (int i = 0; i < 6; ++i) p.mana[i].Load(folder + kManaFiles[i] + "1.bmp");
    p.sword.Load(folder + "sword1.bmp");
    p.arrow.Load(folder + "arrow1.bmp");
    p.pressed.Load(kPressedLook);
}

// Gives the caller a copy, since overlays are drawn into the button's picture and must not mark
// the shared one. An unknown nation is turned away before any file is loaded.
bool GetPotentialPicture(int nation, CDIB& picture) {
    const int index = NationIndex(nation);
    if (index < 0) return false;
    LoadPotentialPictures();
    const CDIB& source = Pictures().nations[static_cast<std::size_t>(index)];
    if (!source.IsValid()) return false;
    return picture.CopyFrom(source);
}

// The profession decides first; the mana bit counts only when the profession is neither warrior
// nor archer. The result may be null or a picture that failed to load, and DrawOverlay skips both.
const CDIB* GetRecruitOverlay(int profession, int manaBit) {
    LoadPotentialPictures();
    PotentialPictures& p = Pictures();
    if (profession == kProfessionWarrior) return &p.sword;
    if (profession == kProfessionArcher) return &p.arrow;
    const int index = ManaIndex(manaBit);
    return index >= 0 ? &p.mana[static_cast<std::size_t>(index)] : nullptr;
}

RecruitDrop HitTestRecruitDrop(plat::Point p, bool town, bool castle) {
    // A town's slots lie lower by this amount. Moving the point up instead lets the same
    // rectangles serve every structure.
    if (town) p.y -= kTownSlotDrop;
    if (kArcherSlot.contains(p)) return {RecruitDrop::kTrain, kProfessionArcher, 0};
    if (kWarriorSlot.contains(p)) return {RecruitDrop::kTrain, kProfessionWarrior, 0};
    if (castle) {
        for (const ManaBox& box : kManaBoxes) {
            if (box.rect.contains(p)) return {RecruitDrop::kMana, 0, box.bit};
        }
    }
    return {};
}

plat::CursorPtr LoadGameCursor(int id) {
    static std::map<int, plat::CursorPtr> cursors;
    if (auto it = cursors.find(id); it != cursors.end()) return it->second;
    plat::CursorPtr cursor;
    if (const ResourceCursor* info = FindResourceCursor(id)) {
        const plat::Surface picture = LoadInstalledPicture(ResourceCursorPath(id));
        if (!picture.empty()) {
            // The files' see-through colour is magenta.
            cursor = plat::cursorFromPicture(picture, {info->hotX, info->hotY}, plat::rgb(255, 0, 255));
        }
    }
    // A null cursor is stored as well, so a missing one is looked up only once; callers must test
    // the result.
    cursors[id] = cursor;
    return cursor;
}

// ---- CRecruitButton ----

CRecruitButton::CRecruitButton(CStructure* structure, int nation, CRecruitHost& host)
    : m_nation(nation), m_structure(structure), m_host(host) {}

CRecruitButton::~CRecruitButton() = default;

std::unique_ptr<CRecruitButton> CRecruitButton::Make(plat::Window& parent, CStructure* structure,
                                                     int nation, CRecruitHost& host) {
    std::unique_ptr<CRecruitButton> button(new CRecruitButton(structure, nation, host));
    // A nation that is no nation bit has no picture: the offer stays without a button.
    if (!GetPotentialPicture(nation, button->m_picture)) {
        QM_Misc::Log("****GLITCH: no recruit picture for nation " + std::to_string(nation), 2);
        return nullptr;
    }
    // The button gets the address of its own m_picture, the same picture that DrawOverlay and
    // RestorePicture change later. It is created at 0, 0 and stays hidden until Show places it.
    if (!button->Create(parent, kControlId, 0, 0, kShowPressed, &button->m_picture,
                        button->m_picture.GetWidth(), button->m_picture.GetHeight(), nullptr)) {
        return nullptr;
    }
    button->hide();
    return button;
}

// Derived from the two choice fields, whose empty values differ: 0 for the profession, -1 for the
// mana. HitTestDrop accepts a drop only in the free state, so it never sets both.
CRecruitButton::State CRecruitButton::GetState() const {
    if (m_profession != 0) return State::kRecruit;
    if (m_chosenMana != -1) return State::kMana;
    return State::kFree;
}

// Without a stored offer, the structure's offers are searched for the one that holds this button.
// The find is not stored, and the result is null when no offer matches.
CRecruitOffer* CRecruitButton::FindOffer() const {
    if (m_offer || !m_structure) return m_offer;
    for (const auto& offer : m_structure->GetOffers()) {
        if (offer->GetButton() == this) return offer.get();
    }
    return nullptr;
}

void CRecruitButton::Show(int x, int y) {
    MoveButton(x, y, -1, -1);
    show();
}

void CRecruitButton::Hide() { hide(); }

// An overlay becomes part of m_picture, so the only way to remove it is to copy the nation picture
// again.
void CRecruitButton::RestorePicture() { GetPotentialPicture(m_nation, m_picture); }

void CRecruitButton::DrawOverlay(const CDIB* overlay) {
    if (overlay && overlay->IsValid()) {
        overlay->DrawTransparent(m_picture, true, 0, 0, kOverlayWidth, kOverlayHeight, 0, 0, true);
    }
}

void CRecruitButton::MarkUsed(bool used) {
    if (CRecruitOffer* offer = FindOffer()) offer->SetUsed(used);
}

// A castle's orthogonal neighbours are redrawn along with its own square. Called when the last
// available recruit goes or the first one comes back.
void CRecruitButton::RedrawStructureSquares() {
    CSquare* square = m_structure ? m_structure->GetSquare() : nullptr;
    if (!square) return;
    CDuelServices& duel = GetDuelServices();
    duel.RedrawSquare(square);
    if (square->GetStructureKind() == kStructureCastle) {
        for (CSquare* neighbour : square->CollectOrthogonalNeighbours()) duel.RedrawSquare(neighbour);
    }
}

void CRecruitButton::UndoRecruit() {
    if (m_profession == 0 || !m_structure) return;
    // The order is found by profession and nation, so it is cancelled before m_profession is
    // cleared. The picture is left to the caller.
    m_structure->CancelFactoryOrder(m_profession, m_nation);
    m_profession = 0;
    MarkUsed(false);
}

void CRecruitButton::onLButtonDown(plat::Point p, unsigned keys) {
    if (!m_host.IsTurnOpen()) {
        if (plat::CursorPtr cursor = LoadGameCursor(kTurnOverCursor)) plat::setCursor(cursor);
        CDIBButton::onLButtonDown(p, keys);
        return;
    }
    if (plat::CursorPtr cursor = LoadGameCursor(kRecruitCursor)) plat::setCursor(cursor);
    // Must be read before the press gives anything back, or the change from none to some would be
    // missed. It is true only with a structure, which is why the later test needs no null check.
    const bool wasUnavailable = m_structure && m_structure->CountAvailableRecruits() == 0;
    // Taking back leaves the button free, so the release of the same press can place it anew. With
    // a warrior ordered, a press cancels him; a release on the archer slot then orders an archer,
    // and a release elsewhere leaves the offer open.
    if (m_profession != 0) {
        UndoRecruit();
        RestorePicture();
    } else if (m_chosenMana != -1) {
        if (auto* bar = dynamic_cast<CFortressBar*>(m_structure)) bar->UnchooseMana(m_chosenMana);
        m_chosenMana = -1;
        MarkUsed(false);
        RestorePicture();
    } else {
        // The pressed look until the release shows what the drop did.
        LoadPotentialPictures();
        DrawOverlay(&Pictures().pressed);
        RepaintNow();
    }
    // The offer is back: the square shows it again.
    if (wasUnavailable && m_structure->CountAvailableRecruits() > 0) RedrawStructureSquares();
    CDIBButton::onLButtonDown(p, keys);
}

void CRecruitButton::onLButtonUp(plat::Point p, unsigned keys) {
    CDIBButton::onLButtonUp(p, keys);
    // The turn is tested again because it may have closed between press and release.
    if (!exists() || !m_host.IsTurnOpen() || !(GetButtonStyle() & kShowPressed)) return;
    plat::Window* owner = parent();
    // The slots are in the parent's coordinates but p is in the button's: with the button at (100,
    // 50), a release at (5, 5) is tested as (105, 55).
    const plat::Point at = owner ? owner->screenToClient(clientToScreen(p)) : p;
    HitTestDrop(at);
}

void CRecruitButton::onLButtonDblClk(plat::Point /*p*/, unsigned /*keys*/) {
    m_host.OpenRecruitDetail(m_nation);
}

void CRecruitButton::HitTestDrop(plat::Point p) {
    CSquare* square = m_structure ? m_structure->GetSquare() : nullptr;
    const int kind = square ? square->GetStructureKind() : kStructureNone;
    // A used button is taken back by its press before it can be dropped again.
    const RecruitDrop drop = GetState() == State::kFree
                                 ? HitTestRecruitDrop(p, kind == kStructureTown, kind == kStructureCastle)
                                 : RecruitDrop{};
    // Removes the pressed look before the outcome is known, so a missed or refused drop ends with
    // the plain picture and an accepted one gets its overlay on top.
    RestorePicture();
    if (drop.kind == RecruitDrop::kTrain) {
        // The structure may refuse; then nothing is recorded and the button stays free.
        if (m_structure->OrderRecruit(drop.profession, m_nation)) {
            m_profession = drop.profession;
            MarkUsed(true);
            DrawOverlay(GetRecruitOverlay(drop.profession, 0));
        }
    } else if (drop.kind == RecruitDrop::kMana) {
        // Mana can be chosen only on a structure that is a CFortressBar; otherwise the drop has no
        // effect.
        auto* bar = dynamic_cast<CFortressBar*>(m_structure);
        if (bar && bar->ChooseMana(drop.manaBit)) {
            m_chosenMana = drop.manaBit;
            MarkUsed(true);
            DrawOverlay(GetRecruitOverlay(0, drop.manaBit));
        }
    }
    if (m_structure && m_structure->CountAvailableRecruits() == 0) RedrawStructureSquares();
    if (exists()) RepaintNow();
}

void CRecruitButton::RepaintNow() {
    refresh();
    // Through the parent: an area of it still waiting to be painted (the mana display, the
    // strip) would otherwise cover the button once the parent paints.
    if (plat::Window* owner = parent()) {
        owner->updateNow();
    } else {
        updateNow();
    }
}
