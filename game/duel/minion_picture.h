#pragma once
// CMinionPicture: a creature as its bar cell shows it. A 98 x 81 picture composed on the
// tile: the weapon, the creature (bottom or top frame, hidden look or green outline), the
// hit or miss mark, the marker of cards cast on it this turn, the level stars, the health
// bar; on screen a creature button with the "attack/armor" label. A combat panel's picture
// is mirrored. After a battle's strike frame a timer puts the plain look back.
#include <cstdint>
#include <memory>
#include <string>

#include "common/dib.h"
#include "game/rules/picture.h"
#include "platform/core/message.h"
#include "platform/gfx/geometry.h"

class CCreature;
class CCreatureButton;

// Drawing flags of a minion picture.
enum : int {
    kMinionPlain = 1,         // changes nothing; the bars draw with it
    kMinionAttackWeapon = 2,  // swing / shoot instead of sword / bow
    kMinionHitMark = 4,
    kMinionUpperFrame = 8,    // the creature's top 63 rows
    kMinionMissMark = 16,     // only without the hit mark
    kMinionCombatPanel = 32,  // the hidden look is never applied
};

// The health fill of a cell: which bar picture, its top and its height in the image.
struct CHealthFill {
    enum Colour { kGreen, kYellow, kRed };
    Colour colour = kRed;
    int y = 0;
    int height = 0;
};

class CMinionPicture : public CPicture {
public:
    static constexpr int kWidth = 98;
    static constexpr int kHeight = 81;
    static constexpr unsigned kStrikeMs = 200;
    static constexpr int kCreatureRows = 63;
    // Where the label sits inside the button.
    static constexpr plat::Rect kLabelRect{65, 66, 95, 80};

    CMinionPicture(CCreature& creature, bool mirrored);
    ~CMinionPicture() override;
    CMinionPicture(const CMinionPicture&) = delete;
    CMinionPicture& operator=(const CMinionPicture&) = delete;

    void Redraw(plat::Window* parent, int refresh, int flags) override;
    void Draw(plat::Window* parent, int x, int y, int refresh, int flags) override;

    // A battle frame (attack, hit, miss, bounce) at once, and 200 ms later the plain look,
    // by a timer on the game window whose id is this picture.
    void ShowStrikeFrame(int flags);
    // True when the strike timer was running.
    bool StopStrikeTimer();
    bool HasStrikeTimer() const;

    CCreature& GetCreature() const { return m_creature; }
    const CDIB& GetImage() const { return m_image; }
    CCreatureButton* GetButton() const { return m_button.get(); }
    plat::Point GetPosition() const { return {m_x, m_y}; }
    bool IsMirrored() const { return m_mirrored; }
    bool IsSelected() const { return m_selected; }
    void SetSelected(bool selected) { m_selected = selected; }
    // The flags of the last draw.
    int GetLastFlags() const { return m_lastFlags; }

    // ---- The look's arithmetic ----
    // Health in 64ths of the maximum, 0..64; 0 when the maximum is not positive.
    static int HealthUnits(int hitPoints, int maxHitPoints);
    // The hit points as shown: at most the maximum. Unlike CCreature::GetHitPoints it never
    // lowers the stored value: drawing happens on one computer only and must change nothing
    // that both computers hold.
    static int ShownHitPoints(CCreature& creature);
    static CHealthFill HealthFill(int units);
    // The recruit picture of a nation's folder by health: "great.bmp", "bad.bmp", "worse.bmp".
    static const char* HealthLook(int units);
    // "nations\\" and the nation's folder; "nations\\" alone for an unknown nation.
    static std::string NationFolder(int nation);
    static std::string LabelText(int attack, int armor);
    static plat::Point StarPosition(int index, int starWidth) { return {(starWidth + 2) * index + 3, 69}; }
    static int StarCount(int level) { return level < 0 ? 0 : level > 5 ? 5 : level; }

private:
    void Compose(int flags);
    std::string CreaturePictureFile(int units) const;
    void OnStrikeTimer();

    CCreature& m_creature;
    CDIB m_image;
    std::unique_ptr<CCreatureButton> m_button;
    int m_x = 0;
    int m_y = 0;
    bool m_mirrored;
    bool m_selected = false;
    int m_lastFlags = 0;
    // The window that runs the strike timer (0: none runs).
    plat::WindowHandle m_timerWindow = 0;
};
