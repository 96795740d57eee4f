#pragma once
// The duel's state as both computers must hold it alike, written out in canonical order, and
// its 64-bit hash: what lockstep tests compare every turn beside the turn checksum, and the
// first thing a mismatch prints.
//
// Written: the shared generator's state, the turn, the edge, the structure-change counters
// (by seat), every board square in canonical order (rows y = 0..11, x = 0..11) with its
// terrain, structure (kind, owner, raw delay and rate) and spells, every group on it with
// its owner, motion and members (raw values, owner, spells), the game-wide spells, and each
// side's spells in force and group counts. Hands, mana pools, recruit offers and the mana
// choices are each computer's own and left out: a castle's mana taken and a captured town's
// produced power are chosen on the owner's computer and never sent, so the other computer's
// copy of that pool (and of the town's power) differs; nothing both computers compute reads
// them (income hooks act on the kind asked, not on the amount). A spell is written with its id, owner, kinds,
// flags and the card's own state (CSpell::DescribeState).
//
// Reading changes nothing: no rule question that writes, no clamp, no draw.
#include <cstdint>
#include <string>

class CMageDlg;

std::string DumpDuelState(CMageDlg& dlg);
// The dump of the duel window object (GetMageDlg).
std::string DumpDuelState();
// FNV-1a 64 of the dump.
std::uint64_t DuelStateHash(const std::string& dump);
std::uint64_t DuelStateHash();
