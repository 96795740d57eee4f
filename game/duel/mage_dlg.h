#pragma once
// The duel window. One object exists per duel, made on first use by GetMageDlg without its
// window; the rules engine reaches it through the duel services it installs. What is here is
// the window's game side: the three players, the board's grid, the game-wide spells, the
// seats and the edge, the structure-change counters, the casting of cards and of spells that
// code makes, and the resolution of a turn, all callable without the window. The window
// itself (controls, pictures, agents) derives from it and draws through the protected hooks.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/deck.h"
#include "game/rules/board_pieces.h"
#include "game/rules/duel_services.h"
#include "game/rules/global_spells.h"

class CCreature;
class CCreaturePanels;
class CDispatcher;
class CFactoryOrderAgent;
class CGameAgent;
class CLocalDispatcher;
class CMoveAgent;
class CSolitaireOpponent;
class CSpellOrderAgent;
class CGroup;
class CPlayer;
class CSpell;
class CSpellHost;
class CSquare;
class CSquareGrid;
class CStructure;

class CMageDlg : public CBoardDuelServices {
public:
    // Window modes.
    enum : int { kModeTraining = 1, kModeDuel = 2 };

    CMageDlg();
    ~CMageDlg() override;
    CMageDlg(const CMageDlg&) = delete;
    CMageDlg& operator=(const CMageDlg&) = delete;

    // ---- Set-up ----
    // The three sides: the first seat (seat index 1), the second seat and the neutral side.
    void CreatePlayers();
    // A fresh board: the grid of squares.
    void CreateBoard();
    // Ends the duel's objects: the players' spells, groups and structures, then the board,
    // then the players.
    void DestroyDuel();
    int GetMode() const { return m_mode; }
    void SetMode(int mode) { m_mode = mode; }
    void SetLocalIsFirstSeat(bool first) { m_localIsFirstSeat = first ? 1 : 0; }
    // The edge goes to the player (a seat).
    void SetEdgePlayer(CPlayer* player);
    bool LocalHasEdge() const { return m_localHasEdge != 0; }
    CDeck& GetDuelDeck() { return m_deck; }
    // The card help text of a card id (filled from the help file by the window).
    void SetSpellHelp(int id, std::string text);
    const std::string& GetSpellHelp(int id) const;

    // ---- A duel started without the window ----
    // The board from the seed (shared generator, start terrain, structures and their groups),
    // the seats' houses (first seat's, second seat's), the deck shuffled by the local
    // generator, the agents of the turn exchange and the first turn's commencement. Without a
    // dispatcher the duel is a training game: a dispatcher of its own delivers locally and
    // the training opponent answers every END TURN, and the opponent holds the edge; with
    // one, the first seat holds it. False when the seat or a house is out of range.
    bool StartDirect(int seed, int firstHouse, int secondHouse, int localSeat, const CDeck& deck,
                     CDispatcher* dispatcher = nullptr);
    // END TURN: the local orders go to the opponent (in training the opponent answers at once
    // and the turn resolves). False when END TURN is not allowed now.
    bool EndTurn();
    // The agents' end: before the duel's objects go.
    void StopExchange();
    CGameAgent* GetGameAgent() { return m_gameAgent.get(); }
    CDispatcher* GetExchangeDispatcher() { return m_dispatcher; }

    // ---- Structure-change counters ----
    int GetStructureChange(bool isLocal) const { return isLocal ? m_localChange : m_remoteChange; }

    // ---- Duel services ----
    // The board questions go through the piece services, whatever pieces are installed;
    // damage and death go to the creatures.
    bool BoardExists() override { return m_grid != nullptr; }
    CGlobalSpells* GetGlobalSpells() override { return &m_globalSpells; }
    CSpellList* GetActiveSpells(CPlayer* player) override;
    void MarkSpellRemoved(CPlayer* player, CSpell* spell) override;
    std::vector<CSpellHost*> GetPlayerGroups(CPlayer* player) override;
    std::vector<CSpellHost*> GetGroupMembers(CSpellHost* group) override;
    CSpellHost* GetCreatureGroup(CSpellHost* creature) override;
    CSpellHost* GetFirstGroup(CSpellHost* square) override;
    bool HasStructure(CSpellHost* square) override;

    CPlayer* GetFirstSeat() override { return m_firstSeat.get(); }
    CPlayer* GetSecondSeat() override { return m_secondSeat.get(); }
    CPlayer* GetNeutralPlayer() override { return m_neutral.get(); }
    // The seat this computer plays, and the other seat.
    CPlayer* GetLocalPlayer() override;
    CPlayer* GetRemotePlayer() override;
    bool IsLocalFirstSeat() override { return m_localIsFirstSeat != 0; }
    // The local player when hasEdge equals the local-has-edge flag, else the remote player.
    CPlayer* GetPlayerByEdge(bool hasEdge) override;
    CSquareGrid* GetGrid() override { return m_grid.get(); }
    bool IsTrainingGame() override { return m_mode == kModeTraining; }
    CDeck* GetDeck() override { return &m_deck; }

    // Applies a spell that card or engine code made: the same admission as a resolved card
    // (in the helper form, with the two square permissions), placement on its host, the
    // owner's spells in force, the cast. 1 executed, 0 refused (the maker drops the spell).
    int CastHelperSpell(CSpell* creator, CSpell* spell, bool allowOccupied, bool allowStructure,
                        bool shown, bool animate) override;
    void RecheckAttachedSpells(CSpellHost* host, CSpell* spell, int targetKind) override;
    void CountStructureChange(int delta, bool isLocal) override;
    void ResetStructureChanges() override;
    void PlaceTown(CSquare* square, CPlayer* owner) override;

    // ---- Turn resolution ----
    // The local player casts a card during the turn: its target tests, the cost, the
    // pending marks on what it aims at, the cast list. 1 cast, 0 refused.
    int CastSpell(CSpell* spell);
    void RemoveFromCastList(CSpell* spell) override;
    CSpellList* GetCastList() const { return m_castList; }
    // A spell of a turn's order (either side's) made from its fields: the card of the id for
    // the owner, its target square at canonical (cx, cy) and the member at memberIndex of
    // the first group there (for minion kinds), seeded with the cast time. Fields the card
    // cannot take (another target kind, a square off the board, no such member) leave the
    // spell without its target, so that it is refused, and shown squandered, alike on both
    // computers. Null when the id names no card.
    CSpell* MakeOrderedSpell(int id, CPlayer* owner, int targetKind, int cx, int cy,
                             int memberIndex, int castTime);
    // Installs this turn's merged list (edge player's spells first); the cards of the old
    // list leave the local hand and the old list goes.
    void SetCastList(CSpellList* list);
    // Resolves the turn once both the spells and the moves are ready.
    void DoSpellsAndMoves(bool spellsReady, bool movesReady);
    // Executes the list's spells in order (the list is consumed), then every side takes
    // over its groups.
    void ResolveSpells(CSpellList* list);
    // A resolved card reaches its target: admission, placement, spells in force, the cast.
    // 1 executed, 0 refused (a refused card is shown squandered unless shown is set).
    int ExecuteSpell(CSpell* spell, bool shown);
    void DoMoves();
    void ShowCombatPanels(CGroup* group, CGroup* partner) override;
    // The start of a turn: castle test, income, turn-start hooks, hand refill, structure
    // updates in canonical order, the edge by the structure-change counters.
    void DoCommencement();
    // The board checksum of the turn message (canonical order, wrapping sum).
    std::int32_t ComputeChecksum();
    void SendVictory();
    void SendDefeat();
    void SendDraw();
    // The last result sent (40 victory, 41 defeat, 43 draw), 0 before any.
    int GetSentResult() const { return m_sentResult; }
    // A result or a concession ends the game: resolution stops at its next stop point.
    void SetGameEnded(bool ended) { m_gameEnded = ended ? 1 : 0; }
    bool IsGameEnded() const { return m_gameEnded != 0; }
    bool IsResolving() const { return m_resolving != 0; }
    // The window holds board clicks off while a dialog of its own is open.
    void SetResolving(bool resolving) { m_resolving = resolving ? 1 : 0; }
    bool IsEndTurnAllowed() const { return m_endTurnAllowed != 0; }
    // Turn starts since the board was set up.
    int GetTurn() const { return m_turn; }
    // The local recruit orders of this turn, in order given. The recruits themselves are made
    // with the turn's orders, both seats' in seat order, so that their hooks (joining, copies
    // of group cards, the card owners' lists) run alike on both computers.
    struct RecruitOrder {
        CSquare* square = nullptr;
        int profession = 0;
        int nation = 0;
    };
    bool QueueRecruitOrder(CStructure* structure, int profession, int nation) override;
    void CancelRecruitOrder(CStructure* structure, int profession, int nation) override;
    void ClearRecruitOrders();
    const std::vector<RecruitOrder>& GetRecruitOrders() const { return m_recruitOrders; }
    // The cast time of a card of this turn's cast list, taken when it was cast: the seed of
    // its spell order. The source gives seconds; the wall clock unless one is set.
    void SetCastTimeSource(std::function<int()> source) { m_castTimeSource = std::move(source); }
    int GetCastTime(const CSpell* spell) const;

    // ---- Castles and captured towns ----
    // A castle is a fortress bar: its owner takes one mana of its house's kinds a turn.
    CStructure* MakeFortressBar(CSquare* square, const std::string& art, int house) override;
    // A captured town's power: the chooser's answer (the mana dialog on screen), else the
    // first kind of the deck's house; always a kind.
    int ChooseMana(CStructure* structure) override;
    void SetManaChooser(std::function<int(CStructure*)> chooser) { m_manaChooser = std::move(chooser); }
    // The recruit buttons of the offers: the maker's (the window's), else none.
    using RecruitButtonMaker = std::function<std::unique_ptr<CRecruitView>(CStructure*, int nation)>;
    void SetRecruitButtonMaker(RecruitButtonMaker maker) { m_recruitButtonMaker = std::move(maker); }
    std::unique_ptr<CRecruitView> MakeRecruitButton(CStructure* structure, int nation) override;

    // ---- What cards ask of the duel window ----
    bool IsCombatPanelActive() override { return m_combatPanel != 0; }
    CStructure* GetOpenStructurePanel() override { return m_openPanel; }
    // The window records the structure whose side panel it opened (null when closed).
    void SetOpenStructurePanel(CStructure* structure) { m_openPanel = structure; }
    bool CloseStructurePanel(int maxWaitMs) override;
    void ForgetStructurePanel() override { m_openPanel = nullptr; }
    bool IsDuelEnding() override { return m_ending != 0; }
    // The opponent's orders are in: the window's bell (without the window nothing sounds).
    virtual void RingBell() {}

    // ---- The creature bar and the combat panel ----
    // The window's bars (not owned; null: none, the bar questions answer as without a window).
    void SetCreaturePanels(CCreaturePanels* panels) { m_creaturePanels = panels; }
    CCreaturePanels* GetCreaturePanels() const { return m_creaturePanels; }
    void RefreshCreatureBar(CSpellHost* square) override;
    void RedrawCreature(CSpellHost* creature) override;
    void DropCreatureOutline(CSpellHost* creature) override;
    void SpellLeftPlay(CSpell* spell) override;
    bool CreatureBarShows(CSquare* square) override;
    void HideCreatureBarGroup(CSquare* square) override;
    void ShowSquareOnBar(CSquare* square) override;

protected:
    // Window side of the resolution (the duel window draws; without it nothing shows).
    // A resolved card is shown to both players, mine or the opponent's, squandered when
    // it was refused.
    virtual void ShowResolvedCard(CSpell* /*spell*/, bool /*mine*/, bool /*squandered*/) {}
    // The card's small picture is marked as cast this turn.
    virtual void MarkCardCast(CSpell* /*spell*/) {}
    // A recruit order on the square was given, taken back or exchanged (the window shows
    // the orders of the turn as pending recruits).
    virtual void RecruitOrdersChanged(CSquare* /*square*/) {}
    // The board's side panel and the information sidebar close.
    virtual void CloseSidePanels() { m_openPanel = nullptr; }
    // A result goes to the result agent.
    virtual void SendResult(int /*code*/) {}
    // The edge changed hands (the window redraws its marker).
    virtual void EdgeChanged() {}
    // A turn has started: END TURN may be pressed.
    virtual void TurnStarted() {}
    // The resolution stopped because the game ended meanwhile (the window then leaves).
    virtual void ResolutionStopped() {}
    // The card the player marked for discarding this turn leaves the hand (the window's hand
    // holds the mark).
    virtual void RemovePendingDiscard() {}

private:
    // Admission, placement and the cast of ExecuteSpell; quiet copies of a group spell
    // are never shown refused on their own.
    int Execute(CSpell* spell, bool shown, bool quiet);
    // The common end of a resolved and a helper spell: spells in force, the cast, the
    // kind's handling on its host.
    void FinishCast(CSpell* spell, CSpellHost* host, CSquare* square, const char* logText);
    // True when the game ended (the caller stops).
    bool Stopped() const { return m_gameEnded != 0; }

    CSpellList* m_castList = nullptr;
    std::int32_t m_spellsReady = 0;
    std::int32_t m_movesReady = 0;
    std::int32_t m_gameEnded = 0;
    std::int32_t m_resolving = 0;
    std::int32_t m_endTurnAllowed = 1;
    std::int32_t m_combatPanel = 0;
    std::int32_t m_ending = 0;
    std::int32_t m_sentResult = 0;
    std::int32_t m_turn = 0;
    CStructure* m_openPanel = nullptr;
    CCreaturePanels* m_creaturePanels = nullptr;
    std::vector<RecruitOrder> m_recruitOrders;
    std::vector<std::pair<const CSpell*, int>> m_castTimes;
    std::function<int()> m_castTimeSource;
    std::function<int(CStructure*)> m_manaChooser;
    RecruitButtonMaker m_recruitButtonMaker;
    // Spells of this turn's orders whose fields the card could not take.
    std::vector<CSpell*> m_badOrders;

private:
    int m_mode = kModeDuel;
    std::int32_t m_localChange = 0;
    std::int32_t m_remoteChange = 0;
    std::int32_t m_localIsFirstSeat = 1;
    std::int32_t m_localHasEdge = 0;
    std::unique_ptr<CPlayer> m_firstSeat;
    std::unique_ptr<CPlayer> m_secondSeat;
    std::unique_ptr<CPlayer> m_neutral;
    CDeck m_deck;
    std::vector<std::string> m_spellHelp;
    CGlobalSpells m_globalSpells;
    std::unique_ptr<CSquareGrid> m_grid;
    // The turn exchange (a duel started by StartDirect).
    std::unique_ptr<CLocalDispatcher> m_ownDispatcher;
    CDispatcher* m_dispatcher = nullptr;
    std::unique_ptr<CSpellOrderAgent> m_spellAgent;
    std::unique_ptr<CMoveAgent> m_moveAgent;
    std::unique_ptr<CFactoryOrderAgent> m_recruitAgent;
    std::unique_ptr<CGameAgent> m_gameAgent;
    std::unique_ptr<CSolitaireOpponent> m_solitaire;
};

// The duel window, made without its window on first use; it is then the rules engine's duel
// services, and the board's real pieces with the card factory are the piece services.
CMageDlg* GetMageDlg();
// Deletes the duel window object (the end of a duel, and tests); the next GetMageDlg makes a
// fresh one. A duel window that is a screen is destroyed through its screen table.
void ReleaseMageDlg();

// The program's duel window is a screen: the maker asks the screen table for it (the
// window object announces itself), the releaser has the table destroy it. Without a maker
// GetMageDlg makes a plain object that it owns.
void SetMageDlgMaker(std::function<void()> maker, std::function<void()> releaser);
// A duel window object made by its owner announces itself, and withdraws when it goes.
void AnnounceMageDlg(CMageDlg* dlg);
void WithdrawMageDlg(CMageDlg* dlg);
// The duel window object when one exists, without making one.
CMageDlg* FindMageDlg();
