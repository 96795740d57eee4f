/*
 * Answers where the board gets its piece services: GetPieceServices hands out the installed
 * object, or a default one while the pointer is null, so callers get a usable reference either
 * way. The base MakeTerrain turns a start-terrain kind into a new terrain spell with a fixed id,
 * name and picture, whose type is read back through GetTerrainType.
 */
#include "game/rules/piece_services.h"

#include <string>

#include "game/rules/board_types.h"
#include "game/rules/spell.h"

namespace {

// A terrain that answers its type and nothing more; the terrain code installs the classes
// with their rules.
class CStandInTerrain final : public CTerrainSpell {
public:
    CStandInTerrain(CPlayer* owner, int id, TerrainType type, const char* name, int pictureId)
        : CTerrainSpell(owner), m_id(id), m_type(type) {
        SetName(name);
        SetPictureId(pictureId);
    }
    int GetId() override { return m_id; }
    int GetTerrainType() override { return m_type; }

private:
    int m_id;
    TerrainType m_type;
};

// Built on the first call, so code that asks during static start-up still gets a finished object.
CPieceServices& DefaultServices() {
    static CPieceServices services;
    return services;
}

CPieceServices* g_services = nullptr;

}  // namespace

CSpell* CPieceServices::MakeTerrain(int chanceKind, CPlayer* owner, bool /*start*/) {
    switch (chanceKind) {
        case kChanceNone: {
            auto* plain = new CStandInTerrain(owner, 2000000006, kTerrainPlain, "", -1);
            // Of the kinds made here only this one is hidden.
            plain->SetVisible(false);
            return plain;
        }
        case kChanceForest:
            return new CStandInTerrain(owner, 2000000009, kTerrainForest, "Forest", 89);
        case kChanceMountain:
            return new CStandInTerrain(owner, 2000000010, kTerrainMountain, "Mountain", 85);
        case kChanceWater:
            return new CStandInTerrain(owner, 2000000005, kTerrainWater, "Water", 87);
        case kChanceDesert:
            return new CStandInTerrain(owner, 2000000024, kTerrainDesert, "Desert", 346);
        case kChanceSwamp:
            return new CStandInTerrain(owner, 2000000025, kTerrainSwamp, "Swamp", 84);
        case kChanceIce:
            return new CStandInTerrain(owner, 2000000008, kTerrainIce, "Ice", 197);
        default:
            return nullptr;
    }
}

// Reads the pointer on each call, so a reference kept across SetPieceServices may still name the
// earlier services.
CPieceServices& GetPieceServices() { return g_services ? *g_services : DefaultServices(); }

void SetPieceServices(CPieceServices* services) { g_services = services; }
