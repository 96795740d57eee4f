/*
 * Turns a duel into text by walking it from the shared values down through squares, groups,
 * members and spells, and reduces that text to one number. A single writer object collects
 * everything in one stream, and its helpers append to it in the order they are called, so the
 * order of calls is the format. Players are named by seat and places pass through the grid's
 * conversion, which keeps the words independent of who sits at this computer. Any change to a
 * label, a space or the order changes the hash, so two programs can only be compared when they
 * share this code.
 */
#include "game/duel/duel_state.h"

#include <sstream>

#include "common/random.h"
#include "game/duel/mage_dlg.h"
#include "game/rules/creature.h"
#include "game/rules/group.h"
#include "game/rules/player.h"
#include "game/rules/spell.h"
#include "game/rules/square.h"
#include "game/rules/square_grid.h"
#include "game/rules/structure.h"

namespace {

class CStateWriter {
public:
    explicit CStateWriter(CMageDlg& dlg) : m_dlg(dlg) {}

    std::string Write() {
        const CRandom* random = Global::GetGameRandom();
        // A missing generator is written as -1, so the line is there in either case.
        m_out << "random " << (random ? random->GetState() : -1) << "\n";
        m_out << "turn " << m_dlg.GetTurn() << "\n";
        m_out << "edge " << Side(m_dlg.GetPlayerByEdge(true)) << "\n";
        // GetStructureChange is asked relative to the local player, and the flag turns that into
        // seats. With the local player in the second seat, "first" asks with false and "second"
        // with true; the computer of the first seat asks the other way round, and both lines then
        // describe the same seats.
        const bool localFirst = m_dlg.IsLocalFirstSeat();
        m_out << "changes first=" << m_dlg.GetStructureChange(localFirst)
              << " second=" << m_dlg.GetStructureChange(!localFirst) << "\n";
        if (CSquareGrid* grid = m_dlg.GetGrid()) {
            grid->ForEachCanonical([this](CSquare* square, int cx, int cy) { Square(square, cx, cy); });
        }
        m_out << "global\n";
        Spells(m_dlg.GetGlobalSpells()->GetAttachedHead(), "  ");
        for (CPlayer* player : {m_dlg.GetFirstSeat(), m_dlg.GetSecondSeat(), m_dlg.GetNeutralPlayer()}) {
            if (!player) continue;
            m_out << "player " << Side(player) << " groups=" << player->GetGroups().size()
                  << " retired=" << player->GetRetiredGroups().size()
                  << " structures=" << player->GetStructures().size() << "\n";
            Spells(player->GetActiveSpells(), "  active ");
        }
        return m_out.str();
    }

private:
    // Compares by pointer and answers with the seat, never with "local" or "remote", since those
    // would differ between the two computers. A null player gives "none", and a player outside the
    // three current ones "other".
    const char* Side(const CPlayer* player) {
        if (!player) return "none";
        if (player == m_dlg.GetFirstSeat()) return "first";
        if (player == m_dlg.GetSecondSeat()) return "second";
        if (player == m_dlg.GetNeutralPlayer()) return "neutral";
        return "other";
    }

    // Writes "-" for a null square as well as for one off the board. Other squares have their own
    // x and y converted before they are written, to match the coordinates that the canonical walk
    // prints.
    void Point(CSquare* square) {
        if (!square || !square->IsOnBoard()) {
            m_out << "-";
            return;
        }
        const plat::Point p = CSquareGrid::ToLocalView(square->GetX(), square->GetY());
        m_out << p.x << "," << p.y;
    }

    void Square(CSquare* square, int cx, int cy) {
        if (!square->IsOnBoard()) return;
        m_out << "square " << cx << " " << cy << " terrain=" << square->GetTerrainType()
              << " structure=" << square->GetStructureKind();
        if (CStructure* structure = square->GetStructure()) {
            // No produced power: a captured town's is its owner's choice on that computer.
            m_out << " owner=" << Side(structure->GetOwner()) << " delay=" << structure->GetRawDelay() << " rate=" << structure->GetRawRate();
        }
        m_out << "\n";
        Spells(square->GetAttachedHead(), "  ");
        for (CGroup* group : square->GetGroups()) Group(group);
    }

    void Group(CGroup* group) {
        m_out << "  group owner=" << Side(group->GetOwner())
              << " monster=" << (group->IsMonsterGroup() ? 1 : 0) << " to=";
        Point(group->GetMotionDestination());
        m_out << " members=" << group->GetMembers().size() << "\n";
        // Members, like groups and spells, are written in list order without sorting. Two duels
        // holding the same creatures in a different order therefore give different dumps.
        for (CCreature* member : group->GetMembers()) {
            const CCreature::RawValues v = member->GetRawValues();
            m_out << "    member kind=" << member->GetKind() << " nation=" << member->GetNation()
                  << " hand=" << v.handDamage << " missile=" << v.missileDamage
                  << " hp=" << v.hitPoints << " max=" << v.maxHitPoints << " armor=" << v.armor
                  << " level=" << v.level << " strikes=" << v.strikes << " alive=" << v.alive
                  << " earned=" << v.earnedLevel << " owner=" << Side(member->GetFirstOwner())
                  << "\n";
            Spells(member->GetAttachedHead(), "      ");
        }
    }

    // The indent shows what a list hangs on: two spaces for a square or the game-wide list, six
    // for a creature. Entries without a spell are skipped; "cast" is read from the spell but
    // "mark" from its list entry.
    void Spells(CSpellList* head, const char* indent) {
        for (CSpellList* n = head; n; n = n->GetNext()) {
            CSpell* spell = n->GetSpell();
            if (!spell) continue;
            m_out << indent << "spell " << spell->GetId() << " owner=" << Side(spell->GetOwner())
                  << " kind=" << spell->GetKind() << " target=" << spell->GetTargetKind()
                  << " at=";
            Point(spell->GetTargetSquare());
            m_out << " cast=" << (spell->IsCast() ? 1 : 0) << " mark=" << (n->IsMarked() ? 1 : 0)
                  << " visible=" << (spell->IsVisible() ? 1 : 0);
            const std::string state = spell->DescribeState();
            if (!state.empty()) m_out << " " << state;
            m_out << "\n";
        }
    }

    CMageDlg& m_dlg;
    // Write appends here and never clears it, so one writer serves for one dump.
    std::ostringstream m_out;
};

}  // namespace

std::string DumpDuelState(CMageDlg& dlg) { return CStateWriter(dlg).Write(); }

std::string DumpDuelState() { return DumpDuelState(*GetMageDlg()); }

// Each byte is mixed in by XOR before the multiplication, which wraps modulo 2^64 as unsigned
// arithmetic does. Reading the text as unsigned char keeps the result the same whether plain char
// is signed or not. An empty dump returns the starting constant itself.
std::uint64_t DuelStateHash(const std::string& dump) {
    std::uint64_t hash = 14695981039346656037ull;
    for (const unsigned char c : dump) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

std::uint64_t DuelStateHash() { return DuelStateHash(DumpDuelState()); }
