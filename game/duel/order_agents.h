#pragma once
// The agents of the turn exchange: the spell, move and recruit order agents turn the local
// turn into order messages and both sides' messages into the turn's resolution; the game agent
// packs the local orders at END TURN, stores both packs of each turn and executes a turn once
// both are in; the training opponent answers every END TURN with an empty pack.
//
// Every order is checked when it is applied, local and remote alike and in the same order on
// both computers, so an order the board cannot take is refused (with a GLITCH line) the same
// way everywhere.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/game_lines.h"
#include "common/msg.h"
#include "game/duel/orders.h"

class CGroup;
class CMageDlg;
class CPlayer;
class CSpell;
class CSpellList;

class CSpellOrderAgent : public CMsgAgent {
public:
    explicit CSpellOrderAgent(CMageDlg& dlg) : m_dlg(dlg) {}
    CMsg* CreateMsg(int type) override;
    // Source -1 the local chain, else the remote; once both are in, the merged list (the edge
    // player's spells first) becomes the cast list and the spells are ready.
    void OnMessage(CMsg* msg, int source) override;
    // One packet per spell of the cast list; the side words inverted for the training opponent.
    std::unique_ptr<CSpellMsg> BuildMessage(CSpellList* castList, bool forTraining);

private:
    // New spells of the packets, in packet order; a card the factory does not know is skipped.
    std::vector<CSpell*> Unpack(const CSpellMsg& msg, bool isLocal);

    CMageDlg& m_dlg;
    const CSpellMsg* m_local = nullptr;
    const CSpellMsg* m_remote = nullptr;
};

class CMoveAgent : public CMsgAgent {
public:
    explicit CMoveAgent(CMageDlg& dlg) : m_dlg(dlg) {}
    CMsg* CreateMsg(int type) override;
    // Once both are in, each player's moving groups are set and the moves are ready.
    void OnMessage(CMsg* msg, int source) override;
    std::unique_ptr<CMoveMsg> BuildMessage(const std::vector<CGroup*>& groups, bool forTraining);
    // The groups the packets name, each given its destination; packets that fail the checks
    // (an on-board square, a group of the sender, one orthogonal step) are refused.
    std::vector<CGroup*> ApplyChain(const CMoveMsg& msg, bool isLocal);

private:
    CMageDlg& m_dlg;
    const CMoveMsg* m_local = nullptr;
    const CMoveMsg* m_remote = nullptr;
};

class CFactoryOrderAgent : public CMsgAgent {
public:
    explicit CFactoryOrderAgent(CMageDlg& dlg) : m_dlg(dlg) {}
    CMsg* CreateMsg(int type) override;
    // Once both are in, both seats' recruits are made, the first seat's first; the
    // opponent's at the mirrored structures.
    void OnMessage(CMsg* msg, int source) override;
    // The local recruit orders of this turn; empty for the training opponent.
    std::unique_ptr<CFactoryMsg> BuildMessage(bool forTraining);
    // Makes the recruits of a chain (the opponent's unless isLocal); every packet is checked
    // (a structure of the sender on an on-board square, a profession and a single nation,
    // room in the group).
    void CreateRecruits(const CFactoryMsg& msg, bool isLocal = false);

private:
    CMageDlg& m_dlg;
    const CFactoryMsg* m_local = nullptr;
    const CFactoryMsg* m_remote = nullptr;
};

class CGameAgent : public CMsgAgent {
public:
    // Turns a pack may name beyond the current one (the opponent may be up to this far ahead).
    static constexpr int kTurnWindow = 2;
    // How long the local orders wait for the opponent's before the player is told.
    static constexpr std::int64_t kStallMs = 120000;

    CGameAgent(CMageDlg& dlg, CSpellOrderAgent& spells, CFactoryOrderAgent& recruits,
               CMoveAgent& moves, CDispatcher& dispatcher);
    ~CGameAgent() override;
    CGameAgent(const CGameAgent&) = delete;
    CGameAgent& operator=(const CGameAgent&) = delete;

    CMsg* CreateMsg(int type) override;
    void OnMessage(CMsg* msg, int source) override;
    // END TURN: packs the local orders and sends them with local delivery.
    bool SubmitLocalOrders(const std::vector<CGroup*>& movingGroups, CSpellList* castList,
                           std::int32_t checksum);
    void ExecuteTurn();

    int GetCurrentTurn() const { return m_currentTurn; }
    bool HasLocalPack(int turn) const;
    bool HasRemotePack(int turn) const;
    bool IsAcknowledged(int turn) const;
    // Whether the opponent's pack came first and the wait counter runs.
    bool IsWaitCounterRunning() const { return m_waitCounter; }
    // Whether the local orders of the current turn wait for the opponent's.
    bool IsWaitingForOpponent() const;
    // Tells the player once per turn when the opponent's orders are overdue; true when told.
    bool CheckStalled();
    void SetStallMs(std::int64_t ms) { m_stallMs = ms; }

    // Called after each executed turn with the turn just executed and both checksums.
    using TurnObserver = std::function<void(int turn, std::int32_t local, std::int32_t remote)>;
    void SetTurnObserver(TurnObserver observer) { m_observer = std::move(observer); }
    // Shows a text to the player (a message box in the window); by default it is logged.
    using Notifier = std::function<void(const std::string& text, const std::string& caption)>;
    void SetNotifier(Notifier notifier) { m_notifier = std::move(notifier); }

private:
    struct TurnSlot {
        std::unique_ptr<CGameMsgPack> local;
        std::unique_ptr<CGameMsgPack> remote;
        bool acknowledged = false;
    };
    void Notify(const std::string& text, const std::string& caption);
    void OnPack(const CGameMsgPack& pack, int source);

    CMageDlg& m_dlg;
    CSpellOrderAgent& m_spells;
    CFactoryOrderAgent& m_recruits;
    CMoveAgent& m_moves;
    CDispatcher& m_dispatcher;
    // Only the current turn to kTurnWindow ahead; a slot goes once its turn executed.
    std::map<int, TurnSlot> m_slots;
    int m_currentTurn = 0;
    bool m_executing = false;
    bool m_waitCounter = false;
    std::int64_t m_waitSince = -1;
    int m_stallToldTurn = -1;
    std::int64_t m_stallMs = kStallMs;
    TurnObserver m_observer;
    Notifier m_notifier;
};

// The training opponent: answers every END TURN with empty orders, delivered as the other
// side's.
class CSolitaireOpponent {
public:
    CSolitaireOpponent(CMageDlg& dlg, CSpellOrderAgent& spells, CFactoryOrderAgent& recruits,
                       CMoveAgent& moves, CGameAgent& game, CDispatcher& dispatcher)
        : m_dlg(dlg),
          m_spells(spells),
          m_recruits(recruits),
          m_moves(moves),
          m_game(game),
          m_dispatcher(dispatcher) {}
    void SubmitOrders();
    void LoadScenario(const std::string& /*mapName*/) {}

private:
    CMageDlg& m_dlg;
    CSpellOrderAgent& m_spells;
    CFactoryOrderAgent& m_recruits;
    CMoveAgent& m_moves;
    CGameAgent& m_game;
    CDispatcher& m_dispatcher;
};

// The dispatcher without a game connection: Send delivers locally. With a line sink set it
// also writes each message as game lines ("G_<type>_<left>__tok_tok_"), and the lines of
// the other side given to ReceiveLine are reassembled into messages, which are queued and
// handed to the agents only by DeliverQueued (from the event loop), never inside
// reassembly.
class CLocalDispatcher : public CDispatcher {
public:
    using LineSink = std::function<void(const std::string& line)>;
    static constexpr int kLineBudget = 499;

    void ConnectDirect(const std::string&, int) override;
    void ListenDirect(const std::string&, int) override;
    bool Connect(const std::string&, int, const std::string&, const std::string&,
                 const std::string&, const std::string&) override {
        return false;
    }
    bool JoinChannel() override { return false; }
    void Close() override {}
    std::string GetLocalAddress() override { return {}; }
    bool IsConnected() override { return static_cast<bool>(m_sink); }
    void Send(CMsg* msg, bool noLocalDispatch) override;

    void SetLineSink(LineSink sink) { m_sink = std::move(sink); }
    // The game lines of one message as Send writes them.
    static std::vector<std::string> FormatLines(CMsg& msg);
    void ReceiveLine(const std::string& line);
    // Hands the completed messages to the agents (source 0); true when any was delivered.
    bool DeliverQueued();
    std::size_t QueuedCount() const { return m_queue.size(); }

private:
    LineSink m_sink;
    CLineAssembler m_assembler;
    std::deque<std::unique_ptr<CMsg>> m_queue;
};
