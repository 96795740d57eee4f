/*
 * Keeps the single pointer to the installed services, falls back to a shared headless object while
 * it is null, and gives the defaults that need more than an empty body.
 */
#include "game/rules/duel_services.h"

#include "game/rules/battle.h"
#include "game/rules/spell_list.h"
#include "game/rules/structure.h"

namespace {

// What a sound is without a sound device: it never plays.
class CSilentSound final : public CGameSound {
public:
    bool Play(int /*pan*/, int /*flags*/) override { return false; }
};

CDuelServices& HeadlessServices() {
    static CDuelServices services;
    return services;
}

CDuelServices* g_services = nullptr;

}  // namespace

void CDuelServices::MarkSpellRemoved(CPlayer* player, CSpell* spell) {
    // The list is null with the default GetActiveSpells, and then nothing is marked.
    if (CSpellList* active = GetActiveSpells(player)) active->Mark(spell);
}

std::unique_ptr<CGameSound> CDuelServices::LoadSound(const std::string& /*name*/, int /*voices*/,
                                                     int /*flags*/) {
    // Never null, so a caller can call Play without a check and just gets false.
    return std::make_unique<CSilentSound>();
}

std::unique_ptr<CRecruitView> CDuelServices::MakeRecruitButton(CStructure* /*structure*/,
                                                              int /*nation*/) {
    return nullptr;
}

// Chosen anew on each call, so a reference kept across SetDuelServices still names the earlier
// object.
CDuelServices& GetDuelServices() { return g_services ? *g_services : HeadlessServices(); }

void SetDuelServices(CDuelServices* services) { g_services = services; }

// Unlike the empty window defaults this one does real work, since the battle's outcome is needed
// even when nothing is shown.
void CDuelServices::ShowCombatPanels(CGroup* group, CGroup* partner) {
    CBattle::Fight(group, partner);
}
