/*
 * Paints a creature's tile into an off-screen image and shows it through a button in a parent
 * window. Draw remembers place and flags, has Compose build the image layer by layer from shared
 * art, then makes, moves or refreshes the button. During a battle ShowStrikeFrame redraws with
 * other flags and starts a timer that brings the plain look back. The timer is keyed by this
 * object's address and calls into it, so it has to be stopped before the object goes.
 */
#include "game/duel/minion_picture.h"

#include <algorithm>
#include <cstdint>

#include "game/duel/card_face.h"
#include "game/duel/creature_bar.h"
#include "game/duel/creature_button.h"
#include "game/duel/square_painter.h"
#include "game/rules/creature.h"
#include "game/rules/duel_services.h"
#include "game/rules/piece_view.h"
#include "platform/core/window.h"

namespace {

constexpr int kCreatureX = 13;
constexpr int kCreatureY = 3;

// Gives a reference to shared art, so callers must not alter it; Compose takes a copy before it
// changes a creature's look.
const CDIB& Art(const std::string& file) { return CBoardArt::Shared().Picture(file); }

// Opaque copy of the whole picture at (x, y), mirrored when asked.
void CopyAt(const CDIB& from, CDIB& to, int x, int y, bool mirrored) {
    if (!from.IsValid()) return;
    const int w = from.GetWidth();
    // A negative width asks the copy to mirror the picture, while x stays the same.
    from.Copy(to, false, 0, x, y, mirrored ? -w : w, from.GetHeight(), 0, 0);
}

// Transparent copy (the picture's own key colour) of rows [sy, sy + h).
void OverlayAt(const CDIB& from, CDIB& to, int x, int y, int h, int sy, bool mirrored) {
    if (!from.IsValid()) return;
    const int w = from.GetWidth();
    from.Copy(to, true, from.GetTransparentColor(), x, y, mirrored ? -w : w, h, 0, sy);
}

int CountPending(const CCreature& creature) {
    int count = 0;
    for (CSpellList* n = creature.GetPendingSpells(); n; n = n->GetNext()) {
        // Entries without a spell and marked entries do not count towards the number on the
        // marker.
        if (n->GetSpell() && !n->IsMarked()) ++count;
    }
    return count;
}

}  // namespace

CMinionPicture::CMinionPicture(CCreature& creature, bool mirrored) : m_creature(creature), m_mirrored(mirrored) {
    m_image.CreateImage(kWidth, kHeight);
}

CMinionPicture::~CMinionPicture() {
    // A picture may go another way than through its creature's release: its timer must not
    // outlive it.
    StopStrikeTimer();
    m_button.reset();
}

// ---- The look's arithmetic ----

int CMinionPicture::HealthUnits(int hitPoints, int maxHitPoints) {
    // This test keeps a zero maximum out of the division below and gives dead creatures an empty
    // bar.
    if (maxHitPoints <= 0 || hitPoints <= 0) return 0;
    // Scales health to 64 steps, in 64 bits so that the product cannot overflow. 7 of 20 points
    // give 448 / 20 = 22 units, which is red; 1 of 100 rounds down to 0, so a living creature can
    // show an empty bar.
    const std::int64_t units = std::int64_t{hitPoints} * 64 / maxHitPoints;
    return static_cast<int>(std::min<std::int64_t>(units, 64));
}

int CMinionPicture::ShownHitPoints(CCreature& creature) {
    // Raw hit points above the maximum are cut to it, so the bar is drawn as full at most.
    return std::min(creature.GetRawValues().hitPoints, creature.GetMaxHitPoints());
}

// Gives the colour, top row and height of the bar. Each branch ends at row 66, so the bar shrinks
// from the top: 64 units start at row 3 with height 63, 40 units at row 26 with height 40. The
// limits 40 and 25 are repeated in HealthLook and must change together with it, or bar and figure
// would disagree.
CHealthFill CMinionPicture::HealthFill(int units) {
    units = std::clamp(units, 0, 64);
    if (units > 40) return {CHealthFill::kGreen, 67 - units, units - 1};
    if (units > 25) return {CHealthFill::kYellow, 66 - units, units};
    return {CHealthFill::kRed, 66 - units, units};
}

const char* CMinionPicture::HealthLook(int units) {
    if (units > 40) return "great.bmp";
    if (units > 25) return "bad.bmp";
    return "worse.bmp";
}

// Nations are single bits. Zero or a combination of bits falls to the root folder, so the file
// becomes for example nations\great.bmp.
std::string CMinionPicture::NationFolder(int nation) {
    switch (nation) {
        case 1: return "nations\\cyclops\\";
        case 2: return "nations\\djinn\\";
        case 4: return "nations\\dwarf\\";
        case 8: return "nations\\elf\\";
        case 16: return "nations\\gargoyle\\";
        case 32: return "nations\\human\\";
        case 64: return "nations\\imp\\";
        case 128: return "nations\\keeper\\";
        case 256: return "nations\\misfit\\";
        case 512: return "nations\\satyr\\";
        case 1024: return "nations\\shadow\\";
        case 2048: return "nations\\vision\\";
        default: return "nations\\";
    }
}

std::string CMinionPicture::LabelText(int attack, int armor) {
    return std::to_string(attack) + "/" + std::to_string(armor);
}

// ---- Drawing ----

std::string CMinionPicture::CreaturePictureFile(int units) const {
    if (m_creature.IsMonster()) {
        const auto* monster = dynamic_cast<const CMonster*>(&m_creature);
        // A monster's look ignores its health. When the numbered picture is not there, the common
        // monster picture stands in.
        const int number = monster ? CardPictureNumber(monster->GetPictureId(), monster->GetCardId()) : 0;
        const std::string file = "nations\\monsters\\" + std::to_string(number) + ".bmp";
        return Art(file).IsValid() ? file : std::string("nations\\monsters\\monster.bmp");
    }
    return NationFolder(m_creature.GetNation()) + HealthLook(units);
}

// Layers go from back to front, and a later one covers an earlier one, so the order of the steps
// matters. The image is reused between draws; the opaque tile comes first and paints over the
// previous frame.
void CMinionPicture::Compose(int flags) {
    CCreature& c = m_creature;
    const int units = HealthUnits(ShownHitPoints(c), c.GetMaxHitPoints());
    const bool mirror = m_mirrored;

    // 1. The tile.
    CopyAt(Art(m_selected ? "nations\\SelectedTile.bmp" : "nations\\tile.bmp"), m_image, 0, 0, false);

    // 2-3. The weapon of a recruit.
    const bool attack = (flags & kMinionAttackWeapon) != 0;
    const char* weapon = nullptr;
    if (c.GetKind() == kCreatureWarrior) weapon = attack ? "nations\\extra\\swing.bmp" : "nations\\extra\\sword.bmp";
    if (c.GetKind() == kCreatureArcher) weapon = attack ? "nations\\extra\\shoot.bmp" : "nations\\extra\\bow.bmp";
    if (weapon) CopyAt(Art(weapon), m_image, kCreatureX, kCreatureY, mirror);

    // 4. The hidden look or the outline of a creature that holds a visible card; the
    // picture is a copy, so the shared one keeps its own look.
    CDIB creature;
    creature.CopyFrom(Art(CreaturePictureFile(units)));
    if (creature.IsValid()) {
        CPlayer* local = GetDuelServices().GetLocalPlayer();
        // The hidden look wins over the outline, so a creature drawn hidden does not show that it
        // holds a card. The combat panel's flag turns the hiding off.
        if (!c.AcceptsSpellsFrom(local) && !(flags & kMinionCombatPanel)) {
            creature.CopyOpaquePixelsFrom(Art("nations\\extra\\invisible.bmp"));
        } else if (c.HasVisibleSpell()) {
            creature.MarkEdgePixels();
        }
        // 5. Its bottom frame, or the top one.
        const int rows = std::min(kCreatureRows, creature.GetHeight());
        const int sy = (flags & kMinionUpperFrame) ? 0 : creature.GetHeight() - rows;
        OverlayAt(creature, m_image, kCreatureX, kCreatureY, rows, sy, mirror);
    }

    // 6. Hit or miss.
    if (flags & kMinionHitMark) {
        const CDIB& hit = Art("nations\\extra\\hit.bmp");
        OverlayAt(hit, m_image, kCreatureX, kCreatureY, hit.GetHeight(), 0, false);
    } else if (flags & kMinionMissMark) {
        const CDIB& miss = Art("nations\\extra\\miss.bmp");
        OverlayAt(miss, m_image, kCreatureX, kCreatureY, miss.GetHeight(), 0, mirror);
    }

    // 7. Cards cast on it this turn.
    if (const int pending = CountPending(c); pending > 0) {
        // The count picks the file, so 2 pending cards use spellmarker2.bmp; a count without a
        // picture draws no marker.
        const CDIB& marker = Art("recruits\\spellmarker" + std::to_string(pending) + ".bmp");
        OverlayAt(marker, m_image, 25, 10, marker.GetHeight(), 0, false);
    }

    // 8. Level stars.
    const CDIB& star = Art(m_selected ? "nations\\selectedstar.bmp" : "nations\\star.bmp");
    if (star.IsValid()) {
        const int stars = StarCount(c.GetLevel());
        for (int i = 0; i < stars; ++i) {
            const plat::Point at = StarPosition(i, star.GetWidth());
            CopyAt(star, m_image, at.x, at.y, false);
        }
    }

    // 9. Health bar.
    const CDIB& frame = Art("nations\\healthbar.bmp");
    if (frame.IsValid()) frame.Copy(m_image, false, 0, 4, 3, 6, 64, 0, 0);
    const CHealthFill fill = HealthFill(units);
    const char* bar = fill.colour == CHealthFill::kGreen    ? "nations\\greenbar.bmp"
                      : fill.colour == CHealthFill::kYellow ? "nations\\yellowbar.bmp"
                                                            : "nations\\redbar.bmp";
    // At 0 units the height is 0 and nothing is copied, which leaves the bare frame.
    if (fill.height > 0) Art(bar).Copy(m_image, false, 0, 4, fill.y, 6, fill.height, 0, 0);
}

void CMinionPicture::Redraw(plat::Window* parent, int refresh, int flags) { Draw(parent, m_x, m_y, refresh, flags); }

void CMinionPicture::Draw(plat::Window* parent, int x, int y, int refresh, int flags) {
    m_x = x;
    m_y = y;
    m_lastFlags = flags;
    Compose(flags);

    // 10-11. The label, and the button made at the first draw.
    const std::string label = LabelText(m_creature.GetAttackDamage(), m_creature.GetArmor());
    // A button whose window went, or that sits in another bar, is made anew where asked.
    if (m_button && (!m_button->exists() || (parent && m_button->parent() != parent))) m_button.reset();
    if (!m_button) {
        // Without a living parent no button can be made. Place, flags and image are already
        // stored, so a later draw with a window can show the creature.
        if (!parent || !parent->exists()) return;
        m_button = std::make_unique<CCreatureButton>(*parent, *this, label, x, y, CDIBButton::kShowPressed, m_image,
                                                     kWidth, kHeight);
    } else {
        if (m_button->rect().topLeft() != plat::Point{x, y}) m_button->MoveButton(x, y, -1, -1);
        // Without refresh an existing button is moved if needed, but its label is not renewed and
        // this step asks for no repaint.
        if (refresh) {
            m_button->SetLabel(label);
            m_button->invalidate(true);
            m_button->updateNow();
        }
    }

    // 12. The selected creature's cards are listed by the bar that shows it.
    if (m_selected) {
        // Runs whatever refresh says, so each draw of a selected creature fills the spell list
        // again, provided the button sits in a creature bar.
        if (auto* bar = dynamic_cast<CCreatureBar*>(m_button->parent())) bar->FillSpellList();
        m_button->invalidate(kLabelRect, true);
        m_button->updateNow();
    }
}

// ---- Strike frames ----

void CMinionPicture::ShowStrikeFrame(int flags) {
    // Only a picture on screen shows frames; the battle's pace does not depend on them.
    if (!m_button || !m_button->exists()) return;
    Redraw(m_button->parent(), 1, flags);
    // Dropping the running timer gives the new frame its full time; otherwise the previous frame's
    // timer could end it early.
    StopStrikeTimer();
    plat::Window* window = GetPieceView().GetGameWindow();
    if (!window) return;
    // The address is a distinct id for each living picture, so several can share the game window's
    // timers. StopStrikeTimer and HasStrikeTimer must build the same id.
    const auto id = reinterpret_cast<std::uintptr_t>(this);
    if (window->setTimer(id, kStrikeMs, [this](std::uintptr_t) { OnStrikeTimer(); })) {
        // Kept only when the timer was really set, so a zero handle means there is nothing to
        // stop.
        m_timerWindow = window->handle();
    }
}

bool CMinionPicture::StopStrikeTimer() {
    const plat::WindowHandle handle = m_timerWindow;
    m_timerWindow = 0;
    // The window is looked up by handle instead of through a kept pointer, so one that has gone
    // yields null and the call returns false. Calling this twice does no harm, as the handle was
    // cleared above.
    plat::Window* window = handle ? plat::Window::fromHandle(handle) : nullptr;
    return window && window->killTimer(reinterpret_cast<std::uintptr_t>(this));
}

bool CMinionPicture::HasStrikeTimer() const {
    plat::Window* window = m_timerWindow ? plat::Window::fromHandle(m_timerWindow) : nullptr;
    return window && window->hasTimer(reinterpret_cast<std::uintptr_t>(this));
}

void CMinionPicture::OnStrikeTimer() {
    // Stopping first makes the timer fire once per frame; the redraw then replaces the strike
    // flags with the plain look.
    StopStrikeTimer();
    if (m_button && m_button->exists()) Redraw(m_button->parent(), 1, kMinionPlain);
}
