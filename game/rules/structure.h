#pragma once
// Towns and castles: each stands on one square, belongs to a player, produces mana of one
// power for its owner and offers recruits of a nation. A structure is also the side panel
// that shows it; the panel's window side comes with the board view.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/spell_cost.h"
#include "platform/gfx/geometry.h"

class CCreature;
class CGroup;
class CPlayer;
class CSquare;

// The on-screen button of a recruit offer, made by the duel window.
class CRecruitView {
public:
    virtual ~CRecruitView() = default;
    virtual void Show(int x, int y) = 0;
    virtual void Hide() = 0;
};

// One recruit a structure offers: a nation, and whether its button was used this turn
// (it trained a recruit or chose a mana).
class CRecruitOffer {
public:
    CRecruitOffer(int nation, std::unique_ptr<CRecruitView> button)
        : m_nation(nation), m_button(std::move(button)) {}
    int GetNation() const { return m_nation; }
    bool IsUsed() const { return m_used; }
    void SetUsed(bool used) { m_used = used; }
    CRecruitView* GetButton() const { return m_button.get(); }

private:
    int m_nation;
    bool m_used = false;
    std::unique_ptr<CRecruitView> m_button;
};

// The side panel's place: the right side of the board.
constexpr plat::Rect kStructurePanelRect{566, 162, 800, 601};

class CStructure {
public:
    static constexpr int kMaxRecruits = 8;

    // picturePath: the structure's own picture (a town's picture, a castle's art).
    CStructure(CSquare* square, const plat::Rect& panel, std::string picturePath, int picture1,
               int picture2);
    virtual ~CStructure();
    CStructure(const CStructure&) = delete;
    CStructure& operator=(const CStructure&) = delete;

    CSquare* GetSquare() const { return m_square; }
    CPlayer* GetOwner() const { return m_owner; }
    const plat::Rect& GetPanelRect() const { return m_panel; }
    const std::string& GetPanelPicture() const { return m_panelPicture; }
    const std::string& GetPicturePath() const { return m_picturePath; }
    int GetPicture1() const { return m_picture1; }
    int GetPicture2() const { return m_picture2; }
    void SetPictures(int picture1, int picture2) {
        m_picture1 = picture1;
        m_picture2 = picture2;
    }

    // The second picture while the local player owns it and a recruit is on offer.
    virtual int GetBoardPicture();
    // The turn update: used offers go, the delay runs down, and at 0 new recruits are
    // offered.
    virtual void UpdateRecruits();
    // A change of owner (nothing when the owner stays): offers go, the structure-change
    // counters count it, a local capture with askHouse lets the player choose the power.
    virtual void SetOwner(CPlayer* newOwner, bool askHouse);
    // The produced power: one of the six power bits gives 1 of it per turn; any other value
    // produces nothing.
    virtual void SetHouse(int powerBit);
    virtual int GetHouse() const { return m_producedPower; }
    // Offers up to `count` recruits of the nation (-1: the local deck's nation, changed by
    // the square's spells) while fewer than 8 are held and the square allows recruiting.
    virtual void AddRecruits(int count, bool redraw, int nation);

    int GetIncome(int powerBit);
    int GetRecruitDelay();
    // At least 1.
    int GetRecruitRate();
    std::int32_t GetRawDelay() const { return m_delay; }
    std::int32_t GetRawRate() const { return m_rate; }
    const CSpellCost& GetProduction() const { return m_production; }

    // ---- Offers ----
    const std::vector<std::unique_ptr<CRecruitOffer>>& GetOffers() const { return m_offers; }
    int GetOfferCount() const { return static_cast<int>(m_offers.size()); }
    int CountAvailableRecruits() const;
    // Places and shows the buttons by nation.
    void LayoutRecruitButtons();
    void HideRecruitButtons();
    // Drops the offer from the list and hands it to the caller.
    std::unique_ptr<CRecruitOffer> RemoveRecruitButton(CRecruitOffer* offer);
    void DeleteRecruitButtons();
    // Where LayoutRecruitButtons puts the i-th button.
    static plat::Point RecruitButtonPlace(int i);

    // A recruit of the owner on the square, made at once.
    CCreature* MakeRecruit(int profession, int nation);
    // The local player's recruit: an order for the turn message, made with the turn's orders.
    bool OrderRecruit(int profession, int nation);
    void CancelFactoryOrder(int profession, int nation);
    // The first group on the square belongs to another owner.
    bool IsOccupiedByEnemy();

    // Structures alive in the process.
    static int GetLiveCount();

protected:
    // The panel's background picture.
    void SetPanelPicture(std::string name) { m_panelPicture = std::move(name); }

    CSquare* m_square;
    CPlayer* m_owner = nullptr;

private:
    std::string m_picturePath;
    plat::Rect m_panel;
    std::string m_panelPicture;
    int m_picture1;
    int m_picture2;
    std::int32_t m_rate = 2;
    std::int32_t m_delay = 3;
    std::vector<std::unique_ptr<CRecruitOffer>> m_offers;
    std::int32_t m_producedPower = -1;
    CSpellCost m_production;
};

// A town: its panel shows the town picture; it changes hands at the turn start when another
// owner's group stands on it.
class CTownStructure : public CStructure {
public:
    // Board pictures of towns by owner.
    static constexpr int kFirstSeatPictures[2] = {8, 11};
    static constexpr int kSecondSeatPictures[2] = {9, 12};
    static constexpr int kNeutralPictures[2] = {10, 10};

    CTownStructure(CSquare* square, const plat::Rect& panel, std::string townPicture,
                   int picture1, int picture2);

    void UpdateRecruits() override;
    void SetOwner(CPlayer* newOwner, bool askHouse) override;
};

// The town pictures of an owner's towns (first seat, second seat, anyone else).
void TownPicturesFor(const CPlayer* owner, int& picture1, int& picture2);

// A recruit of the owner (professions 1 warrior, 2 archer, 8 warrior without attack; nation
// bit), joining the given group or the square's first group (a new group when none stands
// there). Null when nothing was made, and when the square or the group refuses the recruit:
// it is then kept as its owner's creature holder.
CCreature* CreateRecruit(CPlayer* owner, CSquare* square, int profession, int nation,
                         CGroup* group, int index);
// A creature that no group took: kept as its owner's creature holder, and the spells on it
// leave play.
void HoldRefusedCreature(CPlayer* owner, CCreature* creature);
// The values CreateRecruit gives a recruit.
void RecruitValuesFor(int profession, int nation, int& handDamage, int& missileDamage,
                      int& armor, int& hitPoints);
