#include "duel_bot.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "common/deck.h"
#include "drag_hand.h"
#include "game/duel/duel_state.h"
#include "game/duel/mage_dlg.h"
#include "game/duel/order_agents.h"
#include "game/rules/creature.h"
#include "game/rules/group.h"
#include "game/rules/piece_services.h"
#include "game/rules/player.h"
#include "game/rules/spell.h"
#include "game/rules/spell_list.h"
#include "game/rules/square.h"
#include "game/rules/square_grid.h"
#include "game/rules/structure.h"

CDuelBot::CDuelBot(int seed) : m_rng(seed) {}
CDuelBot::~CDuelBot() = default;

std::string CDuelBot::PlayTurn(CMageDlg& dlg) {
    CPlayer* me = dlg.GetLocalPlayer();
    CSquareGrid* grid = dlg.GetGrid();
    if (!me || !grid) return {};
    CPieceServices& pieces = GetPieceServices();
    std::vector<CSquare*> squares;
    std::vector<CGroup*> groups;
    grid->ForEachCanonical([&](CSquare* square, int, int) {
        squares.push_back(square);
        if (CGroup* group = square->GetGroup()) groups.push_back(group);
    });
    int casts = 0, moves = 0, recruits = 0;
    std::string castIds;

    // Cards: about one in three of the hand, each tried on a few targets.
    std::vector<CSpell*> hand;
    for (CSpellList* n = me->GetHand(); n; n = n->GetNext()) {
        if (!n->IsMarked() && n->GetSpell()) hand.push_back(n->GetSpell());
    }
    if (m_drag) {
        if (!m_hand) m_hand = std::make_unique<CDragHand>(dlg);
        m_hand->ShowHand();
    }
    for (CSpell* spell : hand) {
        if (Draw(2) != 0) continue;
        const std::int32_t kind = spell->GetTargetKind();
        for (int attempt = 0; attempt < 4; ++attempt) {
            // Where a player would let go of the card.
            plat::Point drop = CDragHand::WorldPoint();
            if (IsMinionTargetKind(kind)) {
                if (groups.empty()) break;
                CGroup* group =
                    groups[static_cast<std::size_t>(Draw(static_cast<int>(groups.size()) - 1))];
                const std::vector<CCreature*> members = pieces.GetMembers(group);
                if (members.empty()) continue;
                CCreature* member =
                    members[static_cast<std::size_t>(Draw(static_cast<int>(members.size()) - 1))];
                if (m_drag) {
                    // A lone creature is taken on its square, one of several on the bar.
                    drop = members.size() == 1 ? m_hand->SquarePoint(group->GetSquare()) : m_hand->MemberPoint(member);
                } else {
                    spell->SetTargetSquare(group->GetSquare());
                    spell->SetTarget(pieces.CreatureHost(member));
                }
            } else if (kind != kTargetGlobal) {
                CSquare* square = squares[static_cast<std::size_t>(Draw(static_cast<int>(squares.size()) - 1))];
                if (m_drag) {
                    drop = m_hand->SquarePoint(square);
                } else {
                    spell->SetTargetSquare(square);
                }
            }
            if (m_drag ? m_hand->DragTo(spell, drop) : dlg.CastSpell(spell) != 0) {
                ++casts;
                castIds += " " + std::to_string(spell->GetId());
                break;
            }
            if (kind == kTargetGlobal) break;
        }
    }

    // Recruits from the offers of the own structures, into a group with room.
    if (m_recruits) {
        for (CSquare* square : std::vector<CSquare*>(me->GetStructures())) {
            CStructure* structure = square->HasStructureObject() ? square->GetStructure() : nullptr;
            if (!structure || structure->GetOwner() != me || structure->GetOfferCount() == 0)
                continue;
            if (Draw(2) != 0) continue;
            CGroup* group = square->GetGroup();
            if (group && (group->GetOwner() != me || group->CountMembers() >= CGroup::kMaxMembers))
                continue;
            CRecruitOffer* offer =
                structure
                    ->GetOffers()[static_cast<std::size_t>(Draw(structure->GetOfferCount() - 1))]
                    .get();
            const int profession = Draw(1) ? kProfessionArcher : kProfessionWarrior;
            if (structure->OrderRecruit(profession, offer->GetNation())) {
                structure->RemoveRecruitButton(offer);
                ++recruits;
            }
        }
    }

    // Moves: about half the own groups take one orthogonal step onto the board.
    std::vector<CGroup*> moving;
    for (CGroup* group : groups) {
        if (group->GetOwner() != me || Draw(1) != 0) continue;
        CSquare* from = group->GetSquare();
        static constexpr int kSteps[4][2] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};
        const int* step = kSteps[Draw(3)];
        const plat::Point at = CSquareGrid::ToLocalView(from->GetX(), from->GetY());
        const int x = at.x + step[0];
        const int y = at.y + step[1];
        if (!CSquareGrid::IsBoardCell(x, y)) continue;
        CGroupMotion* motion = group->GetMotion();
        if (!motion) continue;
        motion->SetDestination(grid->GetCanonicalSquare(x, y));
        moving.push_back(group);
        ++moves;
    }
    me->SetMovingGroups(moving);
    // The cards leave the hand when the turn resolves: their buttons go first.
    if (m_hand) m_hand->ClearHand();
    return "casts " + std::to_string(casts) + castIds + " recruits " + std::to_string(recruits) +
           " moves " + std::to_string(moves);
}

bool CScriptPlayer::Load(const std::string& path, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = "cannot read the script " + path;
        return false;
    }
    m_turns.assign(1, {});
    int number = 0;
    for (std::string text; std::getline(in, text);) {
        ++number;
        text = text.substr(0, text.find('#'));
        std::istringstream words(text);
        Order order{number, {}, {}};
        if (!(words >> order.verb)) continue;
        for (std::string word; words >> word;) {
            char* end = nullptr;
            const long v = std::strtol(word.c_str(), &end, 10);
            if (*end || v < -1000000 || v > 1000000) {
                error = "script line " + std::to_string(number) + ": not a number: " + word;
                return false;
            }
            order.args.push_back(static_cast<int>(v));
        }
        const std::size_t n = order.args.size();
        const bool ok = (order.verb == "end" && n == 0) ||
                        (order.verb == "cast" && (n == 1 || n == 3 || n == 4)) ||
                        (order.verb == "move" && n == 4) || (order.verb == "recruit" && n == 3);
        if (!ok) {
            error = "script line " + std::to_string(number) + ": not an order: " + text;
            return false;
        }
        if (order.verb == "end") {
            m_turns.emplace_back();
        } else {
            m_turns.back().push_back(order);
        }
    }
    return true;
}

void CScriptPlayer::PlayTurn(CMageDlg& dlg, std::vector<int>& refused) {
    if (m_next >= m_turns.size()) return;
    CPlayer* me = dlg.GetLocalPlayer();
    CSquareGrid* grid = dlg.GetGrid();
    if (!me || !grid) return;
    CPieceServices& pieces = GetPieceServices();
    // Local view to the square; null off the board.
    auto at = [grid](int x, int y) -> CSquare* {
        if (x < 0 || x > 11 || y < 0 || y > 11) return nullptr;
        const plat::Point c = CSquareGrid::ToLocalView(x, y);
        return CSquareGrid::IsBoardCell(c.x, c.y) ? grid->GetSquare(x, y) : nullptr;
    };
    std::vector<CGroup*> moving = me->GetMovingGroups();
    for (const Order& o : m_turns[m_next]) {
        bool done = false;
        if (o.verb == "cast") {
            CSpell* spell = nullptr;
            for (CSpellList* n = me->GetHand(); n && !spell; n = n->GetNext()) {
                CSpell* s = n->GetSpell();
                const CSpellList* cast = dlg.GetCastList();
                if (!n->IsMarked() && s && s->GetId() == o.args[0] && !(cast && cast->Contains(s)))
                    spell = s;
            }
            CSquare* square = o.args.size() >= 3 ? at(o.args[1], o.args[2]) : nullptr;
            if (spell && square) spell->SetTargetSquare(square);
            if (spell && square && o.args.size() == 4) {
                const std::vector<CCreature*> members = square->GetGroup()
                                                            ? pieces.GetMembers(square->GetGroup())
                                                            : std::vector<CCreature*>{};
                if (o.args[3] >= 0 && o.args[3] < static_cast<int>(members.size())) {
                    spell->SetTarget(
                        pieces.CreatureHost(members[static_cast<std::size_t>(o.args[3])]));
                }
            }
            done = spell && dlg.CastSpell(spell);
        } else if (o.verb == "move") {
            CSquare* from = at(o.args[0], o.args[1]);
            CSquare* to = at(o.args[2], o.args[3]);
            CGroup* group = from ? from->GetGroup() : nullptr;
            const int steps = std::abs(o.args[0] - o.args[2]) + std::abs(o.args[1] - o.args[3]);
            if (group && to && group->GetOwner() == me && steps == 1 && group->GetMotion()) {
                group->GetMotion()->SetDestination(to);
                if (std::find(moving.begin(), moving.end(), group) == moving.end())
                    moving.push_back(group);
                done = true;
            }
        } else if (o.verb == "recruit") {
            CSquare* square = at(o.args[0], o.args[1]);
            CStructure* structure =
                square && square->HasStructureObject() ? square->GetStructure() : nullptr;
            CGroup* group = square ? square->GetGroup() : nullptr;
            const bool room =
                !group || (group->GetOwner() == me && group->CountMembers() < CGroup::kMaxMembers);
            if (structure && structure->GetOwner() == me && structure->GetOfferCount() > 0 &&
                room) {
                CRecruitOffer* offer = structure->GetOffers().front().get();
                if (structure->OrderRecruit(o.args[2], offer->GetNation())) {
                    structure->RemoveRecruitButton(offer);
                    done = true;
                }
            }
        }
        if (!done) refused.push_back(o.line);
    }
    me->SetMovingGroups(moving);
    ++m_next;
}

int RunTrainingDuel(const TrainingRun& run, std::string& error,
                    const std::function<void(const std::string&)>& out) {
    CDeck deck;
    try {
        deck.LoadFromFile(run.deckPath);
    } catch (const std::exception& e) {
        error = "cannot read the deck " + run.deckPath + ": " + e.what();
        return -1;
    }
    CMageDlg* dlg = GetMageDlg();
    int castClock = run.seed;
    dlg->SetCastTimeSource([&castClock] { return ++castClock; });
    SeedLocalRandom(static_cast<std::uint32_t>(run.seed));
    if (!dlg->StartDirect(run.seed, deck.GetHouse() > 0 ? deck.GetHouse() : 1, 1, 1, deck)) {
        error = "the duel did not start";
        return -1;
    }
    CDuelBot bot(run.botSeed);
    bot.SetDragCasts(run.dragCasts);
    CScriptPlayer script;
    if (!run.scriptPath.empty() && !script.Load(run.scriptPath, error)) {
        ReleaseMageDlg();
        return -1;
    }
    int played = 0;
    dlg->GetGameAgent()->SetTurnObserver([&](int turn, std::int32_t local, std::int32_t) {
        const std::uint64_t hash = DuelStateHash(DumpDuelState(*dlg));
        char text[96];
        std::snprintf(text, sizeof text, "turn %d checksum %d hash %016llx", turn + 1, local,
                      static_cast<unsigned long long>(hash));
        out(text);
        ++played;
    });
    for (int i = 0; i < run.turns; ++i) {
        if (!run.scriptPath.empty()) {
            std::vector<int> refused;
            script.PlayTurn(*dlg, refused);
            for (int line : refused) out("refused script line " + std::to_string(line));
        } else if (run.bot) {
            const std::string orders = bot.PlayTurn(*dlg);
            if (run.botLines) out("bot " + orders);
        }
        if (!dlg->EndTurn()) break;
        if (dlg->GetSentResult() != 0) break;
    }
    if (dlg->GetSentResult() != 0) out("result " + std::to_string(dlg->GetSentResult()));
    dlg->SetCastTimeSource({});
    ReleaseMageDlg();
    return played;
}
