/*
 * Runs training duels with nobody at the screen and reports them as text lines. RunTrainingDuel
 * starts the duel from a deck and seeds, then turn by turn lets a script or the random bot give
 * orders before it ends the turn, until the turn limit or a result. The bot casts, recruits and
 * moves in that order, by mouse drags or by direct calls; the script replays orders read from a
 * file. Both drag groups through one shared input object and board, which go before the dialog is
 * released. The bot's choices come from seeded generators, so adding or reordering draws changes
 * what a seed plays.
 */
#include "duel_bot.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <fstream>
#include <sstream>
#include <vector>

#include "common/deck.h"
#include "common/msg.h"
#include "game/duel/board_input.h"
#include "drag_hand.h"
#include "game/duel/duel_state.h"
#include "game/duel/game_board.h"
#include "game/duel/fortress_bar.h"
#include "game/duel/mana_dlg.h"
#include "game/duel/recruit_button.h"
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
#include "platform/backend/headless/headless.h"
#include "platform/core/display.h"
#include "platform/core/event_loop.h"
#include "platform/core/window.h"
#include "platform/ui/button.h"
#include "platform/ui/responder.h"

// The bot's screen: a window for the buttons, the turn as the buttons see it, and the
// draws of the mana dialog's answers.
struct CBotScreen : CRecruitHost {
    explicit CBotScreen(int seed) : rng(seed) {
        if (!plat::display()) plat::headless::install({800, 600});
        // Shown only while the bot drags, so that it never covers a duel window.
        plat::CreateParams p;
        p.kind = plat::WindowKind::Popup;
        p.rect = plat::Rect::fromXywh(0, 0, 800, 600);
        p.noActivate = true;
        p.topmost = true;
        window.create(p);
    }
    // Closed until the first PlayTurn has set the dialog.
    bool IsTurnOpen() override { return dlg && dlg->IsEndTurnAllowed() && !dlg->IsResolving(); }
    // A kind clicked in the mana dialog, then OK.
    int ChooseMana(int house) {
        // The draw is a bit position, so the kind has a single bit set: a draw of 3 gives 8.
        const int bit = 1 << rng.RandomInt(5);
        // The answer is registered before the dialog is opened, since RunManaChoice returns the
        // finished choice and leaves no later moment to click. The bit is captured by value for
        // that reason too.
        plat::responder::act(CManaDlg::kTemplateId, [bit](plat::Dialog& d) {
            if (auto* button = d.item<plat::Button>(CManaDlg::KindButton(bit))) button->click();
            if (auto* ok = d.item<plat::Button>(plat::id::Ok)) ok->click();
        });
        return RunManaChoice(house, &window);
    }

    CMageDlg* dlg = nullptr;
    CRandom rng;
    plat::Window window;
};

// The mana answers have a generator of their own, so they don't shift the bot's sequence: seed 7
// gives 7 for the bot and 8 for the screen. The screen is shared because the dialog's mana chooser
// keeps it as well.
CDuelBot::CDuelBot(int seed) : m_rng(seed), m_screen(std::make_shared<CBotScreen>(seed + 1)) {}

CDuelBot::~CDuelBot() = default;

// Drags one unused offer as a player would and reads the outcome from the button's state. The
// returned word goes into the turn's log; it is empty when there was nothing to drag, the drop was
// not taken or the duel ended.
std::string CDuelBot::DragOffer(CStructure& structure) {
    CRecruitOffer* offer = nullptr;
    // Each unused offer replaces the one before, and a coin decides whether to stop. Of three
    // unused offers the first is taken half the time, the second and the third a quarter each.
    for (const auto& held : structure.GetOffers()) {
        if (!held->IsUsed()) offer = held.get();
        if (offer && Draw(1) == 0) break;
    }
    if (!offer) return {};
    auto button = CRecruitButton::Make(m_screen->window, &structure, offer->GetNation(), *m_screen);
    if (!button || !m_screen->dlg) return {};
    // Hides the window on every way out of this function. Declared after the button, so it is
    // destroyed first and the window is hidden before the button goes.
    struct Shown {
        plat::Window& window;
        explicit Shown(plat::Window& w) : window(w) { window.show(); }
        ~Shown() { window.hide(); }
    } shown(m_screen->window);
    button->SetOffer(offer);
    button->Show(CStructure::RecruitButtonPlace(0).x, CStructure::RecruitButtonPlace(0).y);
    const plat::Rect r = button->rect();
    const plat::Point from{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    // A press away from where the drag started, so that it is no double click.
    const plat::Point press = from + plat::Point{10, 10};
    // The button points at the structure: it goes the moment the duel ends under a drag.
    CMageDlg& dlg = *m_screen->dlg;
    // Taken while the dialog surely exists; later checks start from the handle alone.
    const plat::WindowHandle duelWindow = CDragHand::WindowOf(dlg);
    const auto running = [&] { return CDragHand::IsDuelRunning(dlg, duelWindow); };
    // A false result means the button is gone. A true one doesn't cover the drop itself, so the
    // callers ask running() again before they read the button.
    const auto drag = [&](plat::Point to) {
        return CDragHand::Drag(m_screen->window, from, to, running, [&] { button.reset(); });
    };
    // Follows the same rule as a drag: pending events first, then the check, then the press. The
    // result tells whether the duel outlived the click.
    const auto click = [&] {
        plat::pumpPending();
        if (!running()) {
            button.reset();
            return false;
        }
        plat::headless::click(m_screen->window, press);
        return running();
    };
    const bool town = structure.GetSquare()->GetStructureKind() == kStructureTown;
    // A town's slots lie lower than those of other structures, so both drop points move down by
    // the same amount.
    const int drop = town ? kTownSlotDrop : 0;
    const plat::Point archer{kArcherSlot.left + 20, kArcherSlot.top + 10 + drop};
    const plat::Point warrior{kWarriorSlot.left + 20, kWarriorSlot.top + 10 + drop};
    // Null for a structure without a mana choice; that one goes straight on to recruiting.
    auto* bar = dynamic_cast<CFortressBar*>(&structure);
    // A castle's mana about one time in three while the choice is open.
    if (bar && bar->IsChoiceOpen() && Draw(2) == 0) {
        const int bit = Draw(1) ? bar->GetFirstKind() : bar->GetSecondKind();
        for (const ManaBox& box : kManaBoxes) {
            if (box.bit != bit) continue;
            if (!drag({box.rect.left + 5, box.rect.top + 5})) return {};
        }
        // Only the button's state tells whether the box took the drop; it is read after running()
        // because the drop may have ended the duel.
        if (!running() || button->GetState() != CRecruitButton::State::kMana) return {};
        // Given back now and then.
        if (Draw(3) == 0) return click() ? " mana-back" : "";
        return " mana";
    }
    if (!drag(Draw(1) ? archer : warrior) || !running()) return {};
    if (button->GetState() != CRecruitButton::State::kRecruit) return {};
    // Taken back now and then, and sometimes dragged again.
    if (Draw(3) == 0) {
        if (!click()) return {};
        // Half of the undone recruits stay undone, the others are dragged a second time.
        if (Draw(1) == 0) return " undo";
        if (!drag(Draw(1) ? archer : warrior) || !running()) return {};
        // The second drop may be refused, and then the log must still say that nothing is
        // recruited.
        return button->GetState() == CRecruitButton::State::kRecruit ? " redo" : " undo";
    }
    return " recruit";
}

// Gives one turn's orders and returns them as a log line; ending the turn is left to the caller.
// The text is empty when the dialog has no local player or grid.
std::string CDuelBot::PlayTurn(CMageDlg& dlg) {
    if (m_screen->dlg != &dlg) {
        m_screen->dlg = &dlg;
        std::shared_ptr<CBotScreen> screen = m_screen;
        // Set once per dialog. The copy of the shared pointer keeps the screen's window alive for
        // as long as the dialog holds the chooser, even after the bot is gone.
        dlg.SetManaChooser([screen, &dlg](CStructure*) {
            return screen->ChooseMana(dlg.GetDeck()->GetHouse());
        });
    }
    CPlayer* me = dlg.GetLocalPlayer();
    CSquareGrid* grid = dlg.GetGrid();
    if (!me || !grid) return {};
    CPieceServices& pieces = GetPieceServices();
    std::vector<CSquare*> squares;
    std::vector<CGroup*> groups;
    // Draws below index into these lists, so the order of this walk is part of what makes a seed
    // repeatable.
    grid->ForEachCanonical([&](CSquare* square, int, int) {
        squares.push_back(square);
        if (CGroup* group = square->GetGroup()) groups.push_back(group);
    });
    int casts = 0, moves = 0;
    std::string castIds, recruits;
    // The duel may end under a drag (a concede that came meanwhile): then nothing of it is
    // touched again.
    const plat::WindowHandle duelWindow = CDragHand::WindowOf(dlg);
    const auto running = [&] { return CDragHand::IsDuelRunning(dlg, duelWindow); };
    // Builds the log from local counts only and drops the hand first, so nothing of the ended duel
    // is read.
    const auto ended = [&] {
        m_hand.reset();
        return "casts " + std::to_string(casts) + castIds + " recruits" + recruits + " ended";
    };

    // Cards: about one in three of the hand, each tried on a few targets.
    std::vector<CSpell*> hand;
    // Copied out of the list first, because casting may change the list while the cards are being
    // played.
    for (CSpellList* n = me->GetHand(); n; n = n->GetNext()) {
        if (!n->IsMarked() && n->GetSpell()) hand.push_back(n->GetSpell());
    }
    if (m_drag) {
        // A hand of this turn's duel window only: it goes at the end of the turn, with the
        // buttons of its cards.
        m_hand.reset();
        // The old hand must be gone before this line. Otherwise the new one would be built while
        // the old is still the host, remember it as the previous host and later restore a dead
        // pointer.
        m_hand = std::make_unique<CDragHand>(dlg);
        m_hand->SetBoard(m_board);
        m_hand->ShowHand();
    }
    for (CSpell* spell : hand) {
        if (!running()) return ended();
        if (Draw(2) != 0) continue;
        const std::int32_t kind = spell->GetTargetKind();
        // Up to four fresh targets per card, ending with the first that is accepted.
        for (int attempt = 0; attempt < 4; ++attempt) {
            // Where a player would let go of the card.
            plat::Point drop = CDragHand::WorldPoint();
            if (IsMinionTargetKind(kind)) {
                // No later attempt could find a group either, so the card is given up; a group
                // without members costs just one attempt.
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
                    // Without dragging, the targets are written into the spell directly, and the
                    // next attempt overwrites those of a refused one.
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
            // Success means the same on both ways: DragTo finds the spell on the cast list after
            // the drop, CastSpell returns non-zero.
            if (m_drag ? m_hand->DragTo(spell, drop) : dlg.CastSpell(spell) != 0) {
                ++casts;
                castIds += " " + std::to_string(spell->GetId());
                break;
            }
            // A global spell has no other target to try, so one refusal settles it.
            if (kind == kTargetGlobal) break;
        }
    }

    // Recruits from the offers of the own structures, into a group with room.
    if (m_recruits) {
        // Walks a copy, so a recruit that changes the player's list can't upset the loop.
        for (CSquare* square : std::vector<CSquare*>(me->GetStructures())) {
            if (!running()) return ended();
            CStructure* structure = square->HasStructureObject() ? square->GetStructure() : nullptr;
            if (!structure || structure->GetOwner() != me || structure->GetOfferCount() == 0)
                continue;
            if (Draw(2) != 0) continue;
            CGroup* group = square->GetGroup();
            // An empty square passes as well; a foreign group or a full one does not.
            if (group && (group->GetOwner() != me || group->CountMembers() >= CGroup::kMaxMembers))
                continue;
            recruits += DragOffer(*structure);
        }
    }

    if (!running()) return ended();
    // Moves: about half the own groups take one orthogonal step onto the board.
    std::vector<CGroup*> moving;
    for (CGroup* group : groups) {
        if (!running()) return ended();
        if (group->GetOwner() != me || Draw(1) != 0) continue;
        CSquare* from = group->GetSquare();
        static constexpr int kSteps[4][2] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};
        // One of four directions. From (4, 5) in the local view the step {1, 0} leads to (5, 5);
        // the board check comes before a square is asked for.
        const int* step = kSteps[Draw(3)];
        const plat::Point at = CSquareGrid::ToLocalView(from->GetX(), from->GetY());
        const int x = at.x + step[0];
        const int y = at.y + step[1];
        if (!CSquareGrid::IsBoardCell(x, y)) continue;
        if (m_input) {
            // Dragged: the drop queues the move.
            moves += m_input->DragGroup(from, grid->GetCanonicalSquare(x, y)) ? 1 : 0;
            continue;
        }
        CGroupMotion* motion = group->GetMotion();
        if (!motion) continue;
        motion->SetDestination(grid->GetCanonicalSquare(x, y));
        moving.push_back(group);
        ++moves;
    }
    // With an input object the drops have queued the moves already and this list is empty, so
    // handing it over would replace them with nothing.
    if (!m_input) me->SetMovingGroups(moving);
    // The cards leave the hand when the turn resolves: their buttons go first, and the
    // window hands the cards back to the duel window's own hand.
    m_hand.reset();
    return "casts " + std::to_string(casts) + castIds + " recruits" + recruits + " moves " +
           std::to_string(moves);
}

// Reads one order per line into turns that are closed by "end". The first bad line stops the
// reading with its number in the error. "move 3 4 3 5 # north" becomes the verb "move" with the
// arguments 3, 4, 3 and 5.
bool CScriptPlayer::Load(const std::string& path, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = "cannot read the script " + path;
        return false;
    }
    // One empty turn to start with, so the orders before the first "end" have a place to go.
    m_turns.assign(1, {});
    int number = 0;
    for (std::string text; std::getline(in, text);) {
        ++number;
        // Without a '#', find returns npos and substr keeps the whole line.
        text = text.substr(0, text.find('#'));
        std::istringstream words(text);
        Order order{number, {}, {}};
        // Blank and comment lines are skipped but have been counted, so reported numbers match the
        // file.
        if (!(words >> order.verb)) continue;
        for (std::string word; words >> word;) {
            char* end = nullptr;
            const long v = std::strtol(word.c_str(), &end, 10);
            // Text left after the number, as in "12a", is refused. The range also catches
            // overflow, where strtol returns its extreme value, and makes the cast to int exact.
            if (*end || v < -1000000 || v > 1000000) {
                error = "script line " + std::to_string(number) + ": not a number: " + word;
                return false;
            }
            order.args.push_back(static_cast<int>(v));
        }
        const std::size_t n = order.args.size();
        // A cast is a card id, then optionally a square, then optionally a member's index; a move
        // is two squares; a recruit is a square and the value passed to OrderRecruit.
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

// Plays the next scripted turn. An order that can't be carried out adds its line number to refused
// and the rest go on; after the last turn nothing is ordered.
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
    // Starts from the groups already moving, because SetMovingGroups gets the whole list at the
    // end.
    std::vector<CGroup*> moving = me->GetMovingGroups();
    for (const Order& o : m_turns[m_next]) {
        bool done = false;
        if (o.verb == "cast") {
            CSpell* spell = nullptr;
            for (CSpellList* n = me->GetHand(); n && !spell; n = n->GetNext()) {
                CSpell* s = n->GetSpell();
                const CSpellList* cast = dlg.GetCastList();
                // A card already on the cast list is passed over, so two "cast" lines with the
                // same id play two copies.
                if (!n->IsMarked() && s && s->GetId() == o.args[0] && !(cast && cast->Contains(s)))
                    spell = s;
            }
            CSquare* square = o.args.size() >= 3 ? at(o.args[1], o.args[2]) : nullptr;
            if (spell && square) spell->SetTargetSquare(square);
            if (spell && square && o.args.size() == 4) {
                const std::vector<CCreature*> members = square->GetGroup()
                                                            ? pieces.GetMembers(square->GetGroup())
                                                            : std::vector<CCreature*>{};
                // Counted from 0 in the order of GetMembers. An index out of range sets no target,
                // and CastSpell is still asked.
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
            // A sum of 1 means one orthogonal step: (3, 4) to (3, 5) gives 1, while the diagonal
            // to (4, 5) gives 2 and is refused.
            const int steps = std::abs(o.args[0] - o.args[2]) + std::abs(o.args[1] - o.args[3]);
            if (m_input && group && group->GetOwner() == me && steps == 1) {
                done = m_input->DragGroup(from, to);
            } else if (group && to && group->GetOwner() == me && steps == 1 && group->GetMotion()) {
                group->GetMotion()->SetDestination(to);
                // A group ordered twice takes the later destination but is listed once.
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
                    // Removed only after the order was accepted, so a refused recruit leaves the
                    // offer in place.
                    structure->RemoveRecruitButton(offer);
                    done = true;
                }
            }
        }
        if (!done) refused.push_back(o.line);
    }
    if (!m_input) me->SetMovingGroups(moving);
    ++m_next;
}

// Turns a load exception into an error text, so the caller has just a bool to check.
bool LoadRunDeck(const TrainingRun& run, CDeck& deck, std::string& error) {
    try {
        deck.LoadFromFile(run.deckPath);
        return true;
    } catch (const std::exception& e) {
        error = "cannot read the deck " + run.deckPath + ": " + e.what();
        return false;
    }
}

// A number without a name still appears in the line: 99, if none of the four, gives "result:
// unknown (99)".
std::string ResultLine(int sentResult) {
    const char* name = sentResult == MsgType::Win        ? "won"
                       : sentResult == MsgType::Loss     ? "lost"
                       : sentResult == MsgType::Concede  ? "conceded"
                       : sentResult == MsgType::Draw     ? "draw"
                                                         : "unknown";
    return std::string("result: ") + name + " (" + std::to_string(sentResult) + ")";
}

// Returns the number of turns the observer saw, or -1 with the error set when the deck, the start
// or the script fails.
int RunTrainingDuel(const TrainingRun& run, std::string& error,
                    const std::function<void(const std::string&)>& out) {
    CDeck deck;
    if (!LoadRunDeck(run, deck, error)) return -1;
    CMageDlg* dlg = GetMageDlg();
    int castClock = run.seed;
    // Cast times come from a counter instead of a clock, so equal seeds give equal times: seed 100
    // yields 101, 102 and so on.
    dlg->SetCastTimeSource([&castClock] { return ++castClock; });
    SeedLocalRandom(static_cast<std::uint32_t>(run.seed));
    // A deck without a positive house number plays as house 1.
    if (!dlg->StartDirect(run.seed, deck.GetHouse() > 0 ? deck.GetHouse() : 1, 1, 1, deck)) {
        error = "the duel did not start";
        return -1;
    }
    // The bot drags its groups on a board of its own (nothing shows it).
    auto board = std::make_unique<CGameBoard>();
    // The board takes its grid from the duel, so this follows the start.
    board->SetGrid(dlg->GetGrid());
    auto input = std::make_unique<CBoardInput>(*dlg, *board);
    CDuelBot bot(run.botSeed);
    bot.SetInput(input.get());
    bot.SetBoard(board.get());
    bot.SetDragCasts(run.dragCasts);
    CScriptPlayer script;
    script.SetInput(input.get());
    if (!run.scriptPath.empty() && !script.Load(run.scriptPath, error)) {
        // The input refers to the board and the dialog, so it goes first, then the board, then the
        // dialog.
        input.reset();
        board.reset();
        ReleaseMageDlg();
        return -1;
    }
    int played = 0;
    // Reports each turn with the local checksum and a hash of the dumped state, which lets two
    // runs be compared line by line. Turns are printed from 1 and the hash as 16 hex digits with
    // leading zeros.
    dlg->GetGameAgent()->SetTurnObserver([&](int turn, std::int32_t local, std::int32_t) {
        const std::uint64_t hash = DuelStateHash(DumpDuelState(*dlg));
        char text[96];
        std::snprintf(text, sizeof text, "turn %d checksum %d hash %016llx", turn + 1, local,
                      static_cast<unsigned long long>(hash));
        out(text);
        ++played;
    });
    for (int i = 0; i < run.turns; ++i) {
        // A script takes precedence over the bot. With neither, the turns end without orders.
        if (!run.scriptPath.empty()) {
            std::vector<int> refused;
            script.PlayTurn(*dlg, refused);
            for (int line : refused) out("refused script line " + std::to_string(line));
        } else if (run.bot) {
            const std::string orders = bot.PlayTurn(*dlg);
            if (run.botLines) out("bot " + orders);
        }
        if (!dlg->EndTurn()) break;
        // A non-zero result means the duel is decided, so the remaining turns are dropped.
        if (dlg->GetSentResult() != 0) break;
    }
    if (dlg->GetSentResult() != 0) out(ResultLine(dlg->GetSentResult()));
    // The source refers to the local castClock and must not stay in the dialog after this function
    // returns.
    dlg->SetCastTimeSource({});
    input.reset();
    board.reset();
    ReleaseMageDlg();
    return played;
}
