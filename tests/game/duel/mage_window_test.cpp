// The duel window as screen 4: a training duel opened from the splash screen, a network
// set-up fed by a test's steps (a deck file, a local dispatcher), the way back to the lobby
// with its deferrals, the tear-down, the in-game menu's concession, and snapshots.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "common/cipher.h"
#include "common/deck.h"
#include "common/directories.h"
#include "common/picture_popup.h"
#include "common/log.h"
#include "common/random.h"
#include "common/card_list.h"
#include "common/deck_chooser_dlg.h"
#include "game/duel/card_help_dlg.h"
#include "game/duel/creature_detail_dlg.h"
#include "game/duel/card_info.h"
#include "game/duel/creature_bar.h"
#include "game/duel/duel_state.h"
#include "game/duel/fortress_bar.h"
#include "game/duel/recruit_button.h"
#include "game/cards/card_factory.h"
#include "game/cards/card_kit.h"
#include "game/rules/battle.h"
#include "game/rules/creature.h"
#include "game/rules/duel_services.h"
#include "game/rules/rule_codes.h"
#include "game/duel/creature_button.h"
#include "game/duel/creature_panels.h"
#include "game/duel/duel_hand.h"
#include "game/duel/game_board.h"
#include "game/duel/game_result.h"
#include "game/duel/board_input.h"
#include "game/duel/mage_window.h"
#include "game/duel/targeting_box.h"
#include "common/config_download.h"
#include "common/connections_dlg.h"
#include "common/web_pages.h"
#include "game/duel/mana_dlg.h"
#include "game/duel/menu_dlg.h"
#include "game/duel/minion_picture.h"
#include "game/duel/order_agents.h"
#include "game/lobby/chat_msgs.h"
#include "game/lobby/game_dispatcher.h"
#include "game/rules/creature.h"
#include "game/rules/group.h"
#include "game/rules/player.h"
#include "game/rules/spell_list.h"
#include "game/rules/square.h"
#include "game/rules/square_grid.h"
#include "game/rules/terrain.h"
#include "game/shell/contents_view.h"
#include "game/shell/lobby_screen.h"
#include "game/shell/splash_view.h"
#include "game/shell/velmora_doc.h"
#include "platform/gfx/png.h"
#include "platform/backend/headless/headless.h"
#include "platform/core/clock.h"
#include "platform/core/keys.h"
#include "platform/sys/dirs.h"
#include "platform/sys/sound.h"
#include "tests/game/lobby/fake_line_server.h"
#include "tests/game/shell/shell_test_util.h"
#include "own_castle.h"
#include "window_run.h"

namespace {

using namespace shelltest;

const std::string kDeck = std::string(ORV_DECK_FIXTURES) + "/lockstep.dck";
const fs::path kStartDir = fs::current_path();

// The steps of a test: the deck file, costs as they stand, a local dispatcher for the
// network, and what to do while the deck is being chosen.
class TestSetUp : public CDuelSetUp {
public:
    CLocalDispatcher dispatcher;
    // The game connection the set-up gives (default: the dispatcher above).
    CDispatcher* network = nullptr;
    bool connect = true;
    bool chooseDeck = true;
    // What the set-up finds: false makes that step fail.
    bool trainingCosts = true;
    bool trainingDeck = true;
    bool collection = true;
    bool costs = true;
    std::function<void()> whileChoosing;
    int chooserRuns = 0;

    bool LoadTrainingCosts() override { return trainingCosts; }
    bool TrainingDeck(CDeck& deck) override { return trainingDeck && Read(deck); }
    int TrainingSeed() override { return 7; }
    bool DownloadCollection(const std::string&, const std::string&, CQmCollection&) override { return collection; }
    bool LoadCosts(const std::string&, const std::string&) override { return costs; }
    CDispatcher* Connect(CVelmoraDoc&) override {
        if (!connect) return nullptr;
        if (network) return network;
        dispatcher.SetLineSink([](const std::string&) {});
        return &dispatcher;
    }
    bool ChooseDeck(CDeck& deck, CQmCollection&) override {
        ++chooserRuns;
        if (whileChoosing) whileChoosing();
        return chooseDeck && Read(deck);
    }
    bool JoinGame(CMageWindow&, CDispatcher&) override { return true; }

private:
    static bool Read(CDeck& deck) {
        try {
            deck.LoadFromFile(kDeck);
        } catch (const std::exception&) {
            return false;
        }
        return true;
    }
};

class MageWindowTest : public ShellTest {
protected:
    std::unique_ptr<CVelmoraApp> app;
    TestSetUp* steps = nullptr;

    plat::Size ScreenSize() const override { return {800, 600}; }

    void SetUp() override {
        ShellTest::SetUp();
        QM_Misc::SetLogLevel(8);
        QM_Misc::WriteProfileInt("", "LogLevel", 8);
        auto owned = std::make_unique<TestSetUp>();
        steps = owned.get();
        SetDuelSetUp(std::move(owned));
        app = std::make_unique<CVelmoraApp>();
        CMageWindow::Install(*app);
        ASSERT_TRUE(app->InitInstance());
        Settle();
    }
    void TearDown() override {
        CMageWindow::SetMenuRunner({});
        if (app) app->ExitInstance();
        app.reset();
        SetMageDlgMaker({}, {});
        SetDuelSetUp(nullptr);
        SetGameOver(false);
        ShellTest::TearDown();
    }

    CMageWindow* Window() {
        CSwitchableView* slot = app->GetSlot(kDuelScreen);
        return slot ? dynamic_cast<CMageWindow*>(slot->GetWnd()) : nullptr;
    }
    CVelmoraDoc& Doc() { return *app->GetDocument(); }

    // The splash screen's hidden Trainer control.
    CMageWindow* StartTraining() {
        auto* splash = dynamic_cast<CSplashView*>(app->GetSlot(kSplashScreen)->GetWnd());
        splash->send(plat::msg::Command, plat::packCommand(CSplashView::IDC_TRAINER, plat::bn::Clicked), 0);
        return Window();
    }
    CMageWindow* StartNetwork(int edge) {
        Doc().SetLogin("alice", "pw", "");
        // The test set-up hands the window its connection; the game address refuses all the same.
        Doc().SetupNetworkGame("bob", edge, "#g12", 1, "127.0.0.1", orv::test::DeadPort());
        app->SwitchToView(kDuelScreen, true);
        return Window();
    }
    int Count(const std::string& text) {
        const std::string log = ReadLog();
        int n = 0;
        for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
        return n;
    }
};

TEST_F(MageWindowTest, TheTrainerControlOpensATrainingDuelThatIsTheOneDuelWindow) {
    CMageWindow* window = StartTraining();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(app->GetCurrentIndex(), kDuelScreen);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(GetMageDlg(), static_cast<CMageDlg*>(window));
    EXPECT_TRUE(window->IsTrainingGame());
    EXPECT_TRUE(window->IsLocalFirstSeat());
    // The computer's seat starts with the edge.
    EXPECT_FALSE(window->LocalHasEdge());
    ASSERT_NE(window->GetGameAgent(), nullptr);
    EXPECT_TRUE(window->GetEndTurnButton()->isEnabled());
    EXPECT_EQ(window->GetBitmap(CMageWindow::kBoardPictureIndex)->GetWidth(), 800);
    EXPECT_EQ(window->GetBitmap(39), nullptr);
    EXPECT_EQ(window->GetBitmap(-1), nullptr);
    EXPECT_NE(window->GetBitmap(0), nullptr);
    // END TURN: the opponent answers at once and the next turn opens.
    const int turn = window->GetTurn();
    window->GetEndTurnButton()->click();
    EXPECT_EQ(window->GetTurn(), turn + 1);
    EXPECT_TRUE(window->GetEndTurnButton()->isEnabled());
}

TEST_F(MageWindowTest, ReturnToLobbyPostsOnceAndTearsEverythingDown) {
    CMageWindow* window = StartTraining();
    ASSERT_NE(window, nullptr);
    ASSERT_NE(Global::GetGameRandom(), nullptr);
    window->ReturnToLobby();
    window->ReturnToLobby();
    EXPECT_TRUE(window->IsLeaving());
    Settle();
    EXPECT_EQ(app->GetCurrentIndex(), kSplashScreen);
    EXPECT_EQ(app->GetSlot(kDuelScreen), nullptr);
    EXPECT_EQ(Count("releasing view 4"), 1);
    EXPECT_EQ(FindMageDlg(), nullptr);
    EXPECT_EQ(Global::GetGameRandom(), nullptr);
    EXPECT_EQ(Count("Done with CMageDlg::OnDestroy()"), 1);
    // A second training duel is a fresh window.
    CMageWindow* again = StartTraining();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetTurn(), 1);
}

TEST_F(MageWindowTest, ReturnToLobbyDuringResolutionOnlyEndsTheGame) {
    CMageWindow* window = StartTraining();
    ASSERT_NE(window, nullptr);
    window->SetResolving(true);
    window->ReturnToLobby();
    EXPECT_TRUE(window->IsGameEnded());
    EXPECT_FALSE(window->IsLeaving());
    window->SetResolving(false);
    Settle();
    EXPECT_EQ(app->GetCurrentIndex(), kDuelScreen);
    // The resolution's end takes the window out.
    window->ReturnToLobby();
    Settle();
    EXPECT_EQ(app->GetCurrentIndex(), kSplashScreen);
}

// A network duel's set-up: the local seat from the edge flag, the agents on the game
// dispatcher, and after tear-down no registration left on it.
TEST_F(MageWindowTest, NetworkSetUpSeatsTheLocalPlayerAndLeavesNoRegistration) {
    CMageWindow* window = StartNetwork(1);
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->IsTrainingGame());
    EXPECT_TRUE(window->IsLocalFirstSeat());
    EXPECT_TRUE(window->LocalHasEdge());
    EXPECT_EQ(steps->chooserRuns, 1);
    EXPECT_TRUE(steps->dispatcher.HasRegistry());
    EXPECT_EQ(window->GetChatInput().GetTextColour(), CMageWindow::kFirstSeatColour);
    // The handshake starts the board.
    ASSERT_TRUE(window->StartNetworkGame(11, 1, 2));
    EXPECT_TRUE(window->GetEndTurnButton()->isEnabled());
    window->ReturnToLobby();
    Settle();
    EXPECT_EQ(app->GetSlot(kDuelScreen), nullptr);
    EXPECT_FALSE(steps->dispatcher.HasRegistry());
    EXPECT_EQ(Global::GetGameRandom(), nullptr);
}

TEST_F(MageWindowTest, SecondSeatChatColourAndRefusedDeckNeverPlays) {
    steps->chooseDeck = false;
    StartNetwork(0);
    Settle();
    // Back out without a game: the duel window is gone, the set-up never went on.
    EXPECT_EQ(app->GetSlot(kDuelScreen), nullptr);
    EXPECT_NE(app->GetCurrentIndex(), kDuelScreen);
    EXPECT_EQ(Count("No deck was chosen for the duel"), 1);
    EXPECT_FALSE(steps->dispatcher.HasRegistry());

    steps->chooseDeck = true;
    CMageWindow* window = StartNetwork(0);
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->IsLocalFirstSeat());
    EXPECT_EQ(window->GetChatInput().GetTextColour(), CMageWindow::kSecondSeatColour);
}

// A set-up that fails shows why in a box the player can read and answer: the wait panel
// is gone by then and the box is the top window; afterwards the duel window is gone too.
TEST_F(MageWindowTest, AFailedSetUpsBoxIsNotUnderTheWaitPanel) {
    struct Case {
        bool TestSetUp::*step;
        bool network;
        const char* text;
    };
    const Case cases[] = {
        {&TestSetUp::trainingCosts, false, "Installation problem: can't find spell cost cache"},
        {&TestSetUp::trainingDeck, false, "Installation problem: no deck for the training game"},
        {&TestSetUp::collection, true, "Unable to obtain collection from Quillmark spell server."},
        {&TestSetUp::costs, true, "Unable to obtain spell costs from Quillmark spell server."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        steps->*c.step = false;
        int boxes = 0;
        plat::responder::actText(c.text, [&](plat::Dialog& box) {
            ++boxes;
            EXPECT_EQ(Doc().GetWaitDialog(), nullptr);
            plat::Window* top = nullptr;
            for (plat::Window* w : plat::topLevelWindows())
                if (w->isVisible()) top = w;
            EXPECT_EQ(top, &box);
        });
        if (c.network)
            StartNetwork(1);
        else
            StartTraining();
        Settle();
        EXPECT_EQ(boxes, 1);
        EXPECT_EQ(Doc().GetWaitDialog(), nullptr);
        EXPECT_EQ(app->GetSlot(kDuelScreen), nullptr);
        EXPECT_NE(app->GetCurrentIndex(), kDuelScreen);
        steps->*c.step = true;
    }
}

// The Help buttons of the duel's boxes when no browser can be started: each says so in a box
// that names the whole address to open by hand (the player's name on a server page).
TEST_F(MageWindowTest, WithoutABrowserTheDuelsHelpButtonsNameTheAddress) {
    ScopedEnv browser("ORVALIS_BROWSER", (home / "no-such-browser").c_str());
    CMageWindow* window = StartNetwork(1);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->StartNetworkGame(11, 1, 2));
    Settle();
    CSquare* square = nullptr;
    window->GetGrid()->ForEachCanonical([&](CSquare* s, int, int) {
        if (!square && window->GetFirstGroup(s)) square = s;
    });
    CSpell* spell = window->GetLocalPlayer()->GetHand()->GetSpell();
    ASSERT_NE(square, nullptr);
    ASSERT_NE(spell, nullptr);
    const std::string www = "http://" + QM_Misc::FormatHostPort(QM_Misc::GetWwwServer(0)) + "/config/Orvalis/urls?";
    struct Case {
        const char* what;
        int dialog, button;
        std::function<void()> open;
        std::string address;  // the whole address, or the end of a file address
    };
    const Case cases[] = {
        {"menu", CMenuDlg::IDD, CMenuDlg::IDC_HELP, [&] { window->GetMenuButton()->click(); },
         www + "HelpGamePlay&login=alice"},
        {"mana choice", CManaDlg::kTemplateId, CManaDlg::kHelp, [&] { window->ChooseMana(nullptr); },
         "/Help/HelpChooseMana.htm"},
        {"targeting box", CDialogChooseRecruit::kTemplateId, CDialogChooseRecruit::kHelpButton,
         [&] { window->GetHand()->RunTargetingBox(square, spell); }, "/Help/HelpTargetRecruit.htm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        plat::responder::reset();
        plat::responder::act(c.dialog, [&c](plat::Dialog& d) {
            plat::Window* help = d.child(c.button);
            ASSERT_NE(help, nullptr);
            plat::headless::click(*help, {5, 5});
            Settle();
        });
        c.open();
        Settle();
        std::string text;
        for (const plat::responder::Record& r : plat::responder::records())
            if (r.messageBox) text = r.text;
        EXPECT_EQ(text.rfind("Unable to launch your web browser.", 0), 0u) << text;
        const std::string last = text.substr(text.rfind('\n') + 1);
        if (c.address.front() == '/') {
            EXPECT_EQ(last.rfind("file:///", 0), 0u) << text;
            EXPECT_EQ(last.size() - std::min(last.size(), last.rfind(c.address)), c.address.size()) << text;
        } else {
            EXPECT_EQ(last, c.address) << text;
        }
    }
}

// A return asked for while the set-up's modal chooser pumps messages, directly or by the
// posted message, waits until the set-up is over (no window freed under the set-up).
TEST_F(MageWindowTest, AReturnInsideTheSetUpsModalLoopIsDeferred) {
    steps->whileChoosing = [this] {
        CMageWindow* window = Window();
        ASSERT_NE(window, nullptr);
        window->post(WM_RETURNTOLOBBY);
        window->ReturnToLobby();
        Settle();
        EXPECT_EQ(Window(), window);
        EXPECT_TRUE(window->IsSettingUp());
    };
    StartNetwork(1);
    Settle();
    EXPECT_EQ(app->GetSlot(kDuelScreen), nullptr);
    EXPECT_NE(app->GetCurrentIndex(), kDuelScreen);
}

TEST_F(MageWindowTest, AFailedSwitchKeepsTheDuelScreen) {
    // The lobby cannot be reached and the login screen cannot be made.
    app->SetScreenFactory(kLoginScreen, [] { return static_cast<CSwitchableView*>(nullptr); });
    CMageWindow* window = StartNetwork(1);
    ASSERT_NE(window, nullptr);
    window->ReturnToLobby();
    Settle();
    EXPECT_EQ(app->GetCurrentIndex(), kDuelScreen);
    ASSERT_EQ(Window(), window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->IsLeaving());
}

// The menu's concession: training leaves, No keeps the game, and a verdict arriving while
// the question is open wins over the concession.
TEST_F(MageWindowTest, MenuConcession) {
    CMageWindow::SetMenuRunner([](CMageWindow&) { return CMenuDlg::kConcede; });
    CMageWindow* window = StartTraining();
    ASSERT_NE(window, nullptr);
    plat::responder::answerText("Do you want to concede", plat::id::No);
    window->GetMenuButton()->click();
    Settle();
    EXPECT_EQ(app->GetCurrentIndex(), kDuelScreen);
    EXPECT_FALSE(window->IsResolving());
    plat::responder::answerText("Do you want to concede", plat::id::Yes);
    window->GetMenuButton()->click();
    Settle();
    EXPECT_EQ(app->GetCurrentIndex(), kSplashScreen);

    // Network: a concession is result 42, unless the server's verdict came first.
    window = StartNetwork(1);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->StartNetworkGame(11, 1, 2));
    std::vector<std::string> sent;
    steps->dispatcher.SetLineSink([&sent](const std::string& line) { sent.push_back(line); });
    plat::responder::actText(
        "Do you want to concede",
        [this](plat::Dialog&) {
            CGameResultMsg verdict(MsgType::LostConnection);
            steps->dispatcher.DispatchMsg(&verdict, 0);
        },
        plat::id::Yes);
    window->GetMenuButton()->click();
    Settle();
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(CountRecords("lost connection to the server"), 1);
    EXPECT_NE(app->GetCurrentIndex(), kDuelScreen);
}

// Ctrl+M minimises the duel window while it is current; anywhere else, and M alone, do
// nothing.
TEST_F(MageWindowTest, CtrlMMinimisesOnlyTheDuelWindow) {
    auto ctrlM = [] {
        plat::headless::keyDown(plat::key::Control);
        plat::headless::pressKey('M');
        plat::headless::keyUp(plat::key::Control);
        Settle();
    };
    ctrlM();  // the splash screen
    EXPECT_FALSE(app->mainWindow()->isMinimized());

    CMageWindow* window = StartTraining();
    ASSERT_NE(window, nullptr);
    Settle();
    plat::headless::pressKey('M');
    Settle();
    EXPECT_FALSE(window->isMinimized());
    ctrlM();
    EXPECT_TRUE(window->isMinimized());
    EXPECT_FALSE(app->mainWindow()->isMinimized());
    EXPECT_EQ(app->GetCurrentIndex(), kDuelScreen);
}

// When the opponent's orders come first, the label counts the seconds under the name the
// document gives the opponent.
TEST_F(MageWindowTest, TheWaitLabelNamesTheOpponent) {
    CMageWindow* window = StartNetwork(1);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->StartNetworkGame(11, 1, 2));
    CGameMsgPack pack;
    pack.m_turn = 0;
    pack.m_spells = std::make_unique<CSpellMsg>();
    pack.m_moves = std::make_unique<CMoveMsg>();
    pack.m_recruits = std::make_unique<CFactoryMsg>();
    window->GetGameAgent()->OnMessage(&pack, 1);
    ASSERT_EQ(plat::pumpUntil([&] { return window->GetWaitLabel().text().find(": 1") != std::string::npos; }, 5000),
              plat::PumpResult::Done)
        << "the counter did not run: '" << window->GetWaitLabel().text() << "'";
    EXPECT_EQ(window->GetWaitLabel().text(), "bob has moved: 1");
    window->ReturnToLobby();
    Settle();
}

// F12 minimises the program; in a duel the duel window stands for the hidden main window.
TEST_F(MageWindowTest, F12MinimisesTheDuelWindowWithTheProgram) {
    CMageWindow* window = StartTraining();
    ASSERT_NE(window, nullptr);
    Settle();
    plat::headless::keyDown(plat::key::F12);
    plat::headless::keyUp(plat::key::F12);
    Settle();
    EXPECT_TRUE(window->isMinimized());
    EXPECT_TRUE(app->mainWindow()->isMinimized());
}

// The menu's Help shows the "Connecting" picture over the duel window once the menu has closed:
// it belongs to the application's active window, the duel window (owned by the hidden main
// window, it is under the duel window before any click). A click on the board then leaves it
// over the board.
TEST_F(MageWindowTest, TheMenuHelpsConnectingPictureShowsOverTheDuelWindowAndStaysThroughAClickOnTheBoard) {
    const ScopedEnv browser("ORVALIS_BROWSER", "/bin/true");
    CLobbyScreen::InstallConnectionPopups();
    struct Uninstall {
        ~Uninstall() {
            QM_Misc::SetBrowserPopup({});
            CContentsView::SetDeckEditorPopup({});
        }
    } uninstall;
    CMageWindow* window = StartTraining();
    ASSERT_NE(window, nullptr);
    Settle();
    plat::responder::act(CMenuDlg::IDD, [](plat::Dialog& menu) {
        plat::headless::click(*menu.child(CMenuDlg::IDC_HELP), {5, 5});
    });
    window->GetMenuButton()->click();
    Settle();
    plat::Window* picture = nullptr;
    for (plat::Window* w : plat::topLevelWindows())
        if (dynamic_cast<CConnectionsDlg*>(w) && w->isVisible()) picture = w;
    ASSERT_NE(picture, nullptr);
    const plat::Rect shown = picture->screenRect();
    const plat::Point middle{(shown.left + shown.right) / 2, (shown.top + shown.bottom) / 2};
    ASSERT_EQ(plat::windowFromPoint(middle), picture);
    // A square of the board away from the picture.
    const plat::Point board{300, 100};
    ASSERT_FALSE(picture->screenRect().contains(board));
    plat::headless::click(*window, window->screenToClient(board));
    Settle();
    EXPECT_EQ(plat::windowFromPoint(middle), picture) << "the picture went under the duel window";
}

// Pixels of the window: the board picture at (0, 0), the advantage marker for each seat and
// training (the first seat is red everywhere), END TURN shut and open.
// The middle of a square's base in the window (the board not pushed aside).
plat::Point centre(const CSquare* s) {
    return plat::Point{(s->GetX() - s->GetY() + 6) * 40 + 272, (s->GetX() + s->GetY() - 4) * 20 + 222};
}

// The board in the window: a group dragged one step gets its order (the mouse stays with
// the window meanwhile), a double click takes it back, END TURN walks a dragged group.
TEST_F(MageWindowTest, TheBoardTakesGroupDragsAndDoubleClicks) {
    CMageWindow* window = StartTraining();
    ASSERT_NE(window, nullptr);
    Settle();
    CSquare* castle = window->GetGrid()->GetCanonicalSquare(8, 9);
    CSquare* step = window->GetGrid()->GetSquare(castle->GetX(), castle->GetY() - 1);
    CGroup* group = castle->GetGroup();
    ASSERT_NE(group, nullptr);
    auto drag = [&] {
        plat::headless::mouseDown(*window, centre(castle));
        plat::headless::mouseMove(*window, centre(step));
        EXPECT_TRUE(window->hasCapture());
        plat::headless::mouseUp(*window, centre(step));
        EXPECT_FALSE(window->hasCapture());
        Settle();
    };
    drag();
    EXPECT_EQ(window->GetSelectedSquare(), castle);
    EXPECT_EQ(group->GetMotionDestination(), step);
    EXPECT_EQ(window->GetLocalPlayer()->GetMovingGroups().size(), 1u);
    std::string error;
    EXPECT_TRUE(plat::savePng(plat::headless::snapshot(*window), (kStartDir / "duel_window_drag.png").string(), &error))
        << error;
    plat::headless::doubleClick(*window, centre(castle));
    Settle();
    EXPECT_EQ(group->GetMotionDestination(), castle);
    EXPECT_TRUE(window->GetLocalPlayer()->GetMovingGroups().empty());
    // The spell list: an entry of a spell in play opens the information panel; an empty
    // entry or a spell no longer in play opens nothing.
    CTransparentListBox& list = window->GetSpellListBox();
    CSpell* card = window->GetLocalPlayer()->GetHand()->GetSpell();
    CForestTerrain gone(nullptr);
    for (auto [data, opens] : {std::pair{reinterpret_cast<std::uintptr_t>(card), true},
                               std::pair{std::uintptr_t{0}, false},
                               std::pair{reinterpret_cast<std::uintptr_t>(&gone), false}}) {
        list.resetContent();
        const int index = list.addString("entry");
        list.setItemData(index, data);
        list.setCurSel(index);
        window->send(plat::msg::Command, plat::packCommand(CMageWindow::IDC_SPELLLIST, plat::lbn::DblClk), 0);
        Settle();
        EXPECT_EQ(list.curSel(), -1);
        int panels = 0;
        for (plat::Window* w : plat::topLevelWindows()) panels += dynamic_cast<CDuelCardHelp*>(w) && w->exists();
        EXPECT_EQ(panels, opens ? 1 : 0);
    }
    drag();
    window->GetEndTurnButton()->click();
    Settle();
    EXPECT_EQ(group->GetSquare(), step);
    EXPECT_FALSE(window->IsResolving());
}

// A drag that a box cuts short (a browser program that fails late) ends when the box takes the
// mouse: its picture stops following the mouse, letting go over a neighbour gives no order, and
// letting go over the castle where the press began opens no castle panel (that is a click's).
TEST_F(MageWindowTest, ADragCutShortByABoxEndsWithoutAnOrder) {
    CMageWindow* window = StartTraining();
    ASSERT_NE(window, nullptr);
    Settle();
    CSquare* castle = window->GetGrid()->GetCanonicalSquare(8, 9);
    CSquare* step = window->GetGrid()->GetSquare(castle->GetX(), castle->GetY() - 1);
    CSquare* far = window->GetGrid()->GetSquare(castle->GetX() - 2, castle->GetY() - 2);
    CBoardInput& input = *window->GetBoardInput();
    for (CSquare* release : {step, castle}) {
        SCOPED_TRACE(release == step ? "let go over the neighbour" : "let go over the castle");
        plat::headless::mouseDown(*window, centre(castle));
        plat::headless::mouseMove(*window, centre(step));
        ASSERT_TRUE(input.IsDragging());
        bool answered = false;
        window->setTimer(77, 10, [&](std::uintptr_t) {
            window->killTimer(77);
            AppMessageBox("Unable to launch your web browser.");
            answered = true;
        });
        ASSERT_EQ(plat::headless::runVirtual([&] { return answered; }, 2000), plat::PumpResult::Done);
        EXPECT_FALSE(input.IsDragging());
        EXPECT_EQ(input.GetDragPicture(), nullptr);
        plat::headless::mouseMove(*window, centre(far));
        plat::headless::mouseUp(*window, centre(release));
        Settle();
        EXPECT_EQ(input.GetDragPicture(), nullptr);
        EXPECT_TRUE(window->GetLocalPlayer()->GetMovingGroups().empty());
        EXPECT_EQ(input.GetBoard().GetSidePanel(), nullptr);
    }
}

// What the targeting box's own controls open shows over it at once and takes the click that
// closes it, after which the box is on top again: a creature's detail view (a double click on
// a creature of the box's bar) and the card's information panel (on the box's card, and on an
// entry of its spell list).
TEST_F(MageWindowTest, ViewsOpenedInTheTargetingBoxShowOverIt) {
    CMageWindow* window = StartTraining();
    ASSERT_NE(window, nullptr);
    Settle();
    CSquare* castle = window->GetGrid()->GetCanonicalSquare(8, 9);
    CSpell* card = window->GetLocalPlayer()->GetHand()->GetSpell();
    ASSERT_NE(card, nullptr);
    std::vector<std::string> seen;
    plat::responder::act(CDialogChooseRecruit::kTemplateId, [&](plat::Dialog& box) {
        const plat::Point middle = box.clientToScreen({box.rect().width() / 2, box.rect().height() / 2});
        auto topAtMiddle = [&] { return plat::windowFromPoint(middle)->topLevel(); };
        auto first = [&](auto isIt) {
            std::vector<plat::Window*> open{&box};
            while (!open.empty()) {
                plat::Window* w = open.back();
                open.pop_back();
                if (isIt(w)) return w;
                for (plat::Window* c : w->children()) open.push_back(c);
            }
            return static_cast<plat::Window*>(nullptr);
        };
        // The list shows the spells of the bar's selected creature: an entry of the card, before
        // a creature is selected.
        auto* list = box.item<CTransparentListBox>(CDialogChooseRecruit::kSpellList);
        ASSERT_NE(list, nullptr);
        list->resetContent();
        list->setItemData(list->addString("entry"), reinterpret_cast<std::uintptr_t>(card));
        const std::pair<plat::Window*, const char*> targets[] = {
            {list, "spell list"},
            {first([](plat::Window* w) { return dynamic_cast<CCreatureButton*>(w) != nullptr; }), "creature"},
            {first([](plat::Window* w) { return dynamic_cast<CSpellButton*>(w) != nullptr; }), "card"},
        };
        for (auto [target, what] : targets) {
            ASSERT_NE(target, nullptr) << what;
            plat::headless::doubleClick(*target, {5, 5});
            Settle();
            plat::Window* view = topAtMiddle();
            const bool isView = dynamic_cast<CDetailDialog*>(view) || dynamic_cast<CDuelCardHelp*>(view);
            plat::headless::click(*view, {5, 5});
            Settle();
            seen.push_back(std::string(what) + (isView ? ": view over the box" : ": nothing over the box") +
                           (topAtMiddle() == &box ? ", box again" : ", box covered"));
        }
    });
    window->GetHand()->RunTargetingBox(castle, card);
    Settle();
    EXPECT_EQ(seen, (std::vector<std::string>{"spell list: view over the box, box again",
                                              "creature: view over the box, box again",
                                              "card: view over the box, box again"}));
}

// The creature bar's picture at the left stops short of the board: the board's frame from
// x 232 and the advantage marker at (224, 462) look the same once the bar shows a square.
TEST_F(MageWindowTest, TheCreatureBarLeavesTheBoardEdgeAndTheMarkerInView) {
    CMageWindow* window = StartTraining();
    ASSERT_NE(window, nullptr);
    Settle();
    const plat::Surface before = plat::headless::snapshot(*window);
    // The opponent's castle: selected, shown on the bar, no structure bar opens.
    plat::headless::click(*window, centre(window->GetGrid()->GetCanonicalSquare(3, 2)));
    Settle();
    CCreatureBar& bar = window->GetCreaturePanels()->GetBar();
    ASSERT_TRUE(bar.GetPicture().IsValid());
    ASSERT_NE(bar.GetGroup(), nullptr);
    const plat::Surface after = plat::headless::snapshot(*window);
    for (int y = bar.rect().top; y < std::min(bar.rect().bottom, after.height()); ++y) {
        for (int x = 228; x < 240; ++x) ASSERT_EQ(after.at(x, y), before.at(x, y)) << x << ", " << y;
    }
}

// A click on the own castle opens its bar at the right (over the board: the castle lies on
// the board's left half); a click on the board closes it. The opponent's castle opens nothing.
TEST_F(MageWindowTest, AClickOnTheOwnCastleOpensItsBar) {
    CMageWindow* window = StartTraining();
    ASSERT_NE(window, nullptr);
    Settle();
    CSquare* foe = window->GetGrid()->GetCanonicalSquare(3, 2);
    plat::headless::click(*window, centre(foe));
    Settle();
    EXPECT_EQ(window->GetOpenStructurePanel(), nullptr);
    CSquare* own = window->GetGrid()->GetCanonicalSquare(8, 9);
    plat::headless::click(*window, centre(own));
    Settle();
    EXPECT_EQ(window->GetOpenStructurePanel(), own->GetStructure());
    EXPECT_EQ(window->GetSelectedSquare(), own);
    std::string error;
    EXPECT_TRUE(plat::savePng(plat::headless::snapshot(*window), (kStartDir / "duel_window_castle_bar.png").string(),
                              &error))
        << error;
    plat::headless::click(*window, {400, 300});
    Settle();
    EXPECT_EQ(window->GetOpenStructurePanel(), nullptr);
}

TEST_F(MageWindowTest, TheHandIsOnTheWindowAndADiscardedCardLeavesWhenTheTurnResolves) {
    CMageWindow* window = StartTraining();
    ASSERT_NE(window, nullptr);
    Settle();
    ASSERT_NE(window->GetHand(), nullptr);
    CPlayer* me = window->GetLocalPlayer();
    ASSERT_NE(me->GetHand(), nullptr);
    // Held, so that a card made later cannot take its address.
    CSpellRef card(me->GetHand()->GetSpell());
    const auto inHand = [&] {
        for (CSpellList* n = me->GetHand(); n; n = n->GetNext()) {
            if (n->GetSpell() == card.Get()) return true;
        }
        return false;
    };
    // The first card's button at the hand's first place, dropped on the vortex corner.
    plat::headless::drag(*window, {233 + 55, 6 + 75}, {785, 515});
    Settle();
    EXPECT_EQ(window->GetHand()->GetSelection().GetPending(), card.Get());
    EXPECT_TRUE(inHand());
    window->OnEndTurn();
    Settle();
    EXPECT_EQ(window->GetHand()->GetSelection().GetPending(), nullptr);
    EXPECT_FALSE(inHand());
}

// A card put in the vortex is what the vortex view lists; pressing a creature of the bar
// closes the card information panel.
TEST_F(MageWindowTest, TheVortexListsTheDiscardAndACreaturePressClosesTheCardPanel) {
    CMageWindow* window = StartTraining();
    ASSERT_NE(window, nullptr);
    Settle();
    CPlayer* me = window->GetLocalPlayer();
    ASSERT_NE(me->GetHand(), nullptr);
    CSpellRef card(me->GetHand()->GetSpell());
    const plat::Point firstCard{233 + 55, 6 + 75};
    const plat::Point vortex{785, 515};
    plat::headless::drag(*window, firstCard, vortex);
    Settle();
    ASSERT_EQ(window->GetHand()->GetSelection().GetPending(), card.Get());
    plat::headless::click(*window, vortex);
    Settle();
    EXPECT_EQ(window->GetCreaturePanels()->GetBar().GetView(), CCreatureBar::kViewVortex);
    CTransparentListBox& list = window->GetSpellListBox();
    ASSERT_EQ(list.count(), 1);
    EXPECT_EQ(list.text(0), "(" + card->GetName() + ")");

    const auto panels = [] {
        int n = 0;
        for (plat::Window* w : plat::topLevelWindows()) n += dynamic_cast<CDuelCardHelp*>(w) && w->exists();
        return n;
    };
    CSquare* castle = window->GetGrid()->GetCanonicalSquare(8, 9);
    plat::headless::click(*window, centre(castle));
    Settle();
    ASSERT_NE(castle->GetGroup(), nullptr);
    auto* picture = dynamic_cast<CMinionPicture*>(castle->GetGroup()->GetFirstMember()->GetPicture());
    ASSERT_TRUE(picture && picture->GetButton());
    CCreatureButton& creature = *picture->GetButton();
    plat::headless::doubleClick(*window, firstCard);
    Settle();
    ASSERT_EQ(panels(), 1);
    plat::headless::click(creature, {20, 20});
    Settle();
    EXPECT_EQ(panels(), 0);
}

TEST_F(MageWindowTest, Snapshots) {
    CMageWindow* window = StartTraining();
    ASSERT_NE(window, nullptr);
    Settle();
    const CDIB* board = window->GetBitmap(CMageWindow::kBoardPictureIndex);
    ASSERT_TRUE(board->IsValid());
    const plat::Surface boardPixels = board->ToSurface();
    plat::Surface shot = plat::headless::snapshot(*window);
    std::string error;
    EXPECT_TRUE(plat::savePng(shot, (kStartDir / "duel_window_training.png").string(), &error)) << error;
    EXPECT_EQ(shot.at(5, 5), boardPixels.at(5, 5));
    // Below the hand and left of the board, the board picture shows.
    EXPECT_EQ(shot.at(100, 400), boardPixels.at(100, 400));

    CDIB foeRed;
    CDIB foeBlue;
    ASSERT_TRUE(foeRed.Load(FormatPath(QM_Misc::kBitmapDir, "intrface\\game\\foesRedAdvantage.bmp")));
    ASSERT_TRUE(foeBlue.Load(FormatPath(QM_Misc::kBitmapDir, "intrface\\game\\foesBlueAdvantage.bmp")));
    // Training: the computer holds the edge and plays blue.
    const plat::Point centre{CMageWindow::kAdvantageX + foeBlue.GetWidth() / 2,
                             CMageWindow::kAdvantageY + foeBlue.GetHeight() / 2};
    const plat::Surface blue = foeBlue.ToSurface();
    EXPECT_EQ(shot.at(centre.x, centre.y), blue.at(foeBlue.GetWidth() / 2, foeBlue.GetHeight() / 2));
    EXPECT_EQ(CMageWindow::AdvantagePicture(true, false), "intrface\\game\\foesBlueAdvantage.bmp");
    EXPECT_EQ(CMageWindow::AdvantagePicture(false, false), "intrface\\game\\foesRedAdvantage.bmp");

    // END TURN open, then shut while the window leaves.
    const plat::Rect end = window->GetEndTurnButton()->rect();
    const plat::Pixel555 open = shot.at(end.left + end.width() / 2, end.top + end.height() / 2);
    window->GetEndTurnButton()->enable(false);
    window->updateNow();
    const plat::Surface shut = plat::headless::snapshot(*window);
    EXPECT_NE(shut.at(end.left + end.width() / 2, end.top + end.height() / 2), open);

    // The second seat's own edge is blue.
    window->ReturnToLobby();
    Settle();
    window = StartNetwork(0);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->StartNetworkGame(11, 1, 2));
    window->SetEdgePlayer(window->GetLocalPlayer());
    Settle();
    const plat::Surface second = plat::headless::snapshot(*window);
    EXPECT_TRUE(plat::savePng(second, (kStartDir / "duel_window_second_seat.png").string(), &error)) << error;
    CDIB ownBlue;
    ASSERT_TRUE(ownBlue.Load(FormatPath(QM_Misc::kBitmapDir, "intrface\\game\\yourBlueAdvantage.bmp")));
    const plat::Surface own = ownBlue.ToSurface();
    EXPECT_EQ(second.at(CMageWindow::kAdvantageX + ownBlue.GetWidth() / 2,
                        CMageWindow::kAdvantageY + ownBlue.GetHeight() / 2),
              own.at(ownBlue.GetWidth() / 2, ownBlue.GetHeight() / 2));
}

// What a card help window showed: the card and its look.
struct ShownCard {
    int id = 0;
    bool small = false;
    bool squandered = false;
    bool effect = false;
    bool zoom = false;
};

// Records every card help window the responder answers (and saves the first one's picture).
std::vector<ShownCard>* RecordShownCards(const std::string& picture) {
    auto* shown = new std::vector<ShownCard>;
    plat::responder::act(
        CDuelCardHelp::kTemplateId,
        [shown, picture](plat::Dialog& d) {
            auto& help = dynamic_cast<CDuelCardHelp&>(d);
            const CDuelCardHelp::Options& o = help.GetOptions();
            shown->push_back({help.GetSpell().GetId(), o.small, o.squandered, o.effectFrame, o.zoom});
            if (shown->size() == 1 && !picture.empty()) {
                // Grown to its full size first, as the player sees it.
                plat::headless::runVirtual([&help] { return help.GetZoom().Current() == help.GetFullSize(); }, 3000);
                std::string error;
                EXPECT_TRUE(plat::savePng(plat::headless::snapshot(help), (kStartDir / picture).string(), &error))
                    << error;
            }
        },
        std::nullopt, -1);
    return shown;
}

std::vector<CDuelCardHelp*> OpenCardHelps() {
    std::vector<CDuelCardHelp*> out;
    for (plat::Window* w : plat::topLevelWindows()) {
        if (auto* help = dynamic_cast<CDuelCardHelp*>(w); help && help->exists()) out.push_back(help);
    }
    return out;
}

// The opponent's cards of a turn reach the local player at resolution: an admitted one in the
// big look, a refused order squandered; the state both computers hold is not touched by them.
TEST_F(MageWindowTest, TheOpponentsCastCardsAreShownAtResolution) {
    CMageWindow* window = StartNetwork(1);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->StartNetworkGame(11, 1, 2));
    Settle();
    std::unique_ptr<std::vector<ShownCard>> shown(RecordShownCards("duel_card_opponent.png"));
    // Burst of World for the game, and a second one whose order names the wrong target kind.
    CGameMsgPack pack;
    pack.m_turn = window->GetGameAgent()->GetCurrentTurn();
    pack.m_checksum = window->ComputeChecksum();
    pack.m_spells = std::make_unique<CSpellMsg>();
    pack.m_spells->m_packets = {{336, kTargetGlobal, -1, -1, -1, 5}, {336, kTargetSquare, 4, 4, -1, 6}};
    pack.m_moves = std::make_unique<CMoveMsg>();
    pack.m_recruits = std::make_unique<CFactoryMsg>();
    steps->dispatcher.DispatchMsg(&pack, 0);
    EXPECT_TRUE(shown->empty()) << "nothing shows before the turn resolves";
    window->OnEndTurn();
    Settle();
    ASSERT_EQ(shown->size(), 2u);
    EXPECT_EQ((*shown)[0].id, 336);
    EXPECT_FALSE((*shown)[0].small) << "the opponent's card in the big look";
    EXPECT_FALSE((*shown)[0].squandered);
    EXPECT_TRUE((*shown)[0].zoom);
    EXPECT_FALSE((*shown)[1].small);
    EXPECT_TRUE((*shown)[1].squandered) << "the refused order is shown squandered";
    EXPECT_EQ(window->GetTurn(), 2);
    EXPECT_TRUE(OpenCardHelps().empty());
}

// A card that shows itself in battle (the jinx passing to its striker) is shown on the window
// in the small look with the frame of cards shown by their effects.
TEST_F(MageWindowTest, ACardShowingItselfInBattleIsShown) {
    CMageWindow* window = StartTraining();
    ASSERT_NE(window, nullptr);
    Settle();
    CCreature* jinxed = window->GetGrid()->GetCanonicalSquare(8, 9)->GetGroup()->GetFirstMember();
    CCreature* striker = window->GetGrid()->GetCanonicalSquare(3, 2)->GetGroup()->GetFirstMember();
    CSpell* jinx = CreateSpell(7, window->GetRemotePlayer());
    ASSERT_NE(jinx, nullptr);
    jinx->SetTarget(jinxed);
    jinx->SetTargetSquare(jinxed->GetSquare());
    ASSERT_EQ(window->CastHelperSpell(nullptr, jinx, false, false, true, false), 1);
    std::unique_ptr<std::vector<ShownCard>> shown(RecordShownCards("duel_card_shows_itself.png"));
    jinxed->QueryA(kCodeReflectDamage, striker);
    EXPECT_TRUE(KillCreature(jinxed));
    ASSERT_EQ(shown->size(), 1u);
    EXPECT_EQ((*shown)[0].id, 7);
    EXPECT_TRUE((*shown)[0].small);
    EXPECT_TRUE((*shown)[0].effect);
    EXPECT_FALSE(window->IsResolving()) << "board clicks come back after the card";
}

// The information panel shows the big look (name, type line, description, cost), from a
// double click on a hand card; it goes when the turn resolves.
TEST_F(MageWindowTest, TheInformationPanelShowsTheBigLookAndClosesForTheResolution) {
    CMageWindow* window = StartTraining();
    ASSERT_NE(window, nullptr);
    Settle();
    CSpell* card = window->GetLocalPlayer()->GetHand()->GetSpell();
    ASSERT_NE(card, nullptr);
    plat::headless::doubleClick(*window, {233 + 55, 6 + 75});
    Settle();
    std::vector<CDuelCardHelp*> open = OpenCardHelps();
    ASSERT_EQ(open.size(), 1u);
    EXPECT_FALSE(open[0]->GetOptions().small);
    EXPECT_EQ(&open[0]->GetSpell(), card);
    EXPECT_EQ(open[0]->clientRect().width(), open[0]->GetFullSize().cx);
    std::string error;
    EXPECT_TRUE(plat::savePng(plat::headless::snapshot(*open[0]), (kStartDir / "duel_info_panel.png").string(), &error))
        << error;
    window->OnEndTurn();
    Settle();
    EXPECT_TRUE(OpenCardHelps().empty()) << "the panel closes before the turn resolves";
}

// A fight of the second seat's group with a neutral group, seen on both computers: the sides
// follow the player who holds the edge (the first seat), so the second seat's group is on the
// left bar of its owner and in the combat panel of its opponent, whichever seat the battle's
// first group belongs to.
TEST_F(MageWindowTest, TheCombatPanelsSidesInAFightOfTheSecondSeatWithNeutrals) {
    for (const int edge : {1, 0}) {
        SCOPED_TRACE(edge ? "seen from the first seat" : "seen from the second seat");
        CMageWindow* window = StartNetwork(edge);
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(window->StartNetworkGame(11, 1, 2));
        Settle();
        ASSERT_EQ(Window(), window) << "the duel still runs";
        ASSERT_GT(window->GetTurn(), 0);
        CPlayer* second = window->GetPlayerByEdge(false);
        ASSERT_EQ(second, edge ? window->GetRemotePlayer() : window->GetLocalPlayer());
        // Two free squares side by side, away from every other group: a neutral group on one,
        // the second seat's on the other.
        const auto alone = [](CSquare* square, CSquare* except) {
            if (square->HasGroup() || square->HasStructureObject()) return false;
            for (CSquare* around : square->CollectOrthogonalNeighbours())
                if (around != except && (around->HasGroup() || around->HasStructureObject())) return false;
            return true;
        };
        CSquare* neutralSquare = nullptr;
        CSquare* free = nullptr;
        int squares = 0;
        int taken = 0;
        window->GetGrid()->ForEachCanonical([&](CSquare* square, int, int) {
            ++squares;
            taken += square->HasGroup() || square->HasStructureObject();
            if (free || !alone(square, nullptr)) return;
            for (CSquare* next : square->CollectOrthogonalNeighbours()) {
                if (!free && alone(next, square)) {
                    neutralSquare = square;
                    free = next;
                }
            }
        });
        ASSERT_NE(free, nullptr) << squares << " squares, " << taken << " with a group or a structure";
        CPlayer* monsters = window->GetNeutralPlayer();
        auto* neutral = new CGroup(monsters, neutralSquare, 1);
        neutralSquare->AddGroup(neutral);
        neutral->AddMember(new CMonster(monsters, neutral, 3, 0, 12, 1, 1, 2, 0, 4, "Troll", 60, 60), -1);
        auto* group = new CGroup(second, free, 0);
        free->AddGroup(group);
        group->AddMember(new CWarriorRecruit(second, group, 2, 0, 9, 1, 1, 1, 32), -1);

        struct Seen {
            CSquare* panel = nullptr;
            CSquare* selected = nullptr;
            CSquare* bar = nullptr;
        } seen;
        window->setTimer(91, 20, [&](std::uintptr_t) {
            CCreaturePanels* panels = window->GetCreaturePanels();
            CCreatureBar* combat = panels ? panels->GetCombatPanel() : nullptr;
            if (seen.panel || !combat || !CBattle::GetCurrent()) return;
            seen.panel = combat->GetShownSquare();
            seen.selected = window->GetSelectedSquare();
            seen.bar = panels->GetBar().GetShownSquare();
        });
        // The second seat's pass of the battles, as the turn's resolution runs it.
        EXPECT_TRUE(second->ResolveCombat(false));
        window->killTimer(91);
        ASSERT_NE(seen.panel, nullptr) << "the fight opened the combat panel";
        CSquare* inPanel = edge ? free : neutralSquare;
        CSquare* onBar = edge ? neutralSquare : free;
        EXPECT_EQ(seen.panel, inPanel);
        EXPECT_EQ(seen.selected, onBar) << "the board selects the square of the bar's side";
        EXPECT_EQ(seen.bar, onBar);
        window->ReturnToLobby();
        Settle();
        SetGameOver(false);
    }
}

// A recruit dropped on the castle's slot is shown before END TURN: a pending cell on the
// creature bar and a star on the castle's square, both drawn from the queued order and gone
// with it; the state both computers hold does not change.
TEST_F(MageWindowTest, ADroppedRecruitIsShownPendingUntilEndTurn) {
    CMageWindow* window = StartTraining();
    ASSERT_NE(window, nullptr);
    Settle();
    const OwnCastle own = FindOwnCastle(*window, 1);
    CSquare* square = own.square;
    ASSERT_NE(own.bar, nullptr);
    ASSERT_EQ(own.buttons.size(), 1u);
    CRecruitButton* button = own.buttons[0];
    ASSERT_NE(button, nullptr);
    CFortressBar* castle = own.bar;
    plat::headless::click(*window, centre(square));
    Settle();
    ASSERT_EQ(window->GetOpenStructurePanel(), castle);
    const int members = square->GetGroup()->CountMembers();
    ASSERT_LT(members, CCreatureBar::kCells);
    const plat::Point cell = CCreatureBar::CellPosition(members, false) + CCreaturePanels::kBarPlace;
    const plat::Point cellMiddle{cell.x + 40, cell.y + 40};
    const plat::Surface before = plat::headless::snapshot(*window);
    const std::string dump = DumpDuelState();

    const plat::Rect r = button->rect();
    plat::headless::drag(*window, {(r.left + r.right) / 2, (r.top + r.bottom) / 2},
                         {kWarriorSlot.left + 20, kWarriorSlot.top + 10});
    Settle();
    ASSERT_EQ(window->GetRecruitOrders().size(), 1u);
    EXPECT_EQ(DumpDuelState(), dump) << "a pending recruit is no rules state";
    EXPECT_EQ(square->GetGroup()->CountMembers(), members);
    const plat::Surface pending = plat::headless::snapshot(*window);
    std::string error;
    EXPECT_TRUE(plat::savePng(pending, (kStartDir / "duel_pending_recruit.png").string(), &error)) << error;
    EXPECT_NE(pending.at(cellMiddle.x, cellMiddle.y), before.at(cellMiddle.x, cellMiddle.y))
        << "the pending recruit's cell on the creature bar";
    // The castle's square: the stars over it (the square's picture is redrawn).
    int changed = 0;
    const plat::Point base = centre(square);
    for (int y = base.y - 100; y < base.y + 20; ++y)
        for (int x = base.x - 40; x < base.x + 40; ++x) changed += pending.at(x, y) != before.at(x, y);
    EXPECT_GT(changed, 10) << "the star of the pending recruit on the castle's square";

    // Taken back: the cell and the stars go with the order (a press of its own, not the
    // second half of a double click).
    plat::headless::runVirtual([] { return false; }, 700);
    const plat::Rect used = button->rect();
    plat::headless::click(*window, {(used.left + used.right) / 2, (used.top + used.bottom) / 2});
    Settle();
    EXPECT_TRUE(window->GetRecruitOrders().empty());
    const plat::Surface back = plat::headless::snapshot(*window);
    EXPECT_EQ(back.at(cellMiddle.x, cellMiddle.y), before.at(cellMiddle.x, cellMiddle.y));
    changed = 0;
    for (int y = base.y - 100; y < base.y + 20; ++y)
        for (int x = base.x - 40; x < base.x + 40; ++x) changed += back.at(x, y) != before.at(x, y);
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(DumpDuelState(), dump);
}

// The window's picture against a full repaint of the same state, inside `area`: the board
// drawn anew from its background with every group's sprite, the whole window painted again.
// Pixels that differ are stale drawing that a redraw left behind.
int StalePixels(CMageWindow& window, const plat::Rect& area, const std::string& name) {
    const plat::Surface shown = plat::headless::snapshot(window);
    CGameBoard& board = window.GetBoardInput()->GetBoard();
    window.GetGrid()->ForEachCanonical([&board](CSquare* square, int, int) {
        if (square->HasGroup()) board.HideGroupSprite(square->GetGroup());
    });
    board.SetBackground(window.GetBitmap(CMageWindow::kBoardPictureIndex));
    board.DrawBoard();
    board.DrawManaDisplay(window.GetLocalPlayer()->GetPool());
    window.invalidate(window.clientRect(), false);
    const plat::Surface full = plat::headless::snapshot(window);
    int n = 0;
    std::string first;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x) {
            if (shown.at(x, y) == full.at(x, y)) continue;
            if (n++ == 0) first = std::to_string(x) + "," + std::to_string(y);
        }
    if (n != 0) {
        std::string error;
        EXPECT_TRUE(plat::savePng(shown, (kStartDir / (name + "_shown.png")).string(), &error)) << error;
        EXPECT_TRUE(plat::savePng(full, (kStartDir / (name + "_full.png")).string(), &error)) << error;
        ADD_FAILURE() << name << ": " << n << " pixels differ from a full repaint, the first at " << first;
    }
    return n;
}

// A group walks from the castle past its side and away, the castle's square is selected
// and left, a sprite crosses the castle's squares: after each step the window shows what a
// full repaint shows.
TEST_F(MageWindowTest, RedrawsAroundTheCastleLeaveNothingStale) {
    CMageWindow* window = StartTraining();
    ASSERT_NE(window, nullptr);
    Settle();
    CSquareGrid& grid = *window->GetGrid();
    CSquare* castle = grid.GetCanonicalSquare(8, 9);
    CGroup* group = castle->GetGroup();
    ASSERT_NE(group, nullptr);
    // The castle's squares and two rows around them, where the group walks.
    const plat::Point c = centre(castle);
    const plat::Rect area{c.x - 200, c.y - 190, c.x + 200, std::min(c.y + 100, 600)};
    StalePixels(*window, area, "stale_start");
    const auto walk = [&](CSquare* from, CSquare* to, const std::string& name) {
        plat::headless::drag(*window, centre(from), centre(to));
        Settle();
        ASSERT_EQ(group->GetMotionDestination(), to) << name;
        window->GetEndTurnButton()->click();
        Settle();
        ASSERT_EQ(group->GetSquare(), to) << name;
        StalePixels(*window, area, name);
    };
    // Off the castle onto its part behind it, then beside it, then away from it.
    CSquare* part = grid.GetSquare(castle->GetX(), castle->GetY() - 1);
    CSquare* beside = grid.GetSquare(castle->GetX() - 1, castle->GetY() - 1);
    CSquare* away = grid.GetSquare(castle->GetX() - 2, castle->GetY() - 1);
    ASSERT_TRUE(part && beside && away);
    walk(castle, part, "stale_onto_part");
    walk(part, beside, "stale_beside");
    walk(beside, away, "stale_away");
    // The castle selected and left again.
    plat::headless::click(*window, centre(castle));
    Settle();
    plat::headless::click(*window, centre(away));
    Settle();
    StalePixels(*window, area, "stale_selection");
}

// As a player starts a turn: the castle's bar opened, a recruit dropped on it, the bar closed
// with a click on the board, the castle's group dragged a square toward the foe. The order's
// arrow shows beside the group, and after each step the window shows what a full repaint
// shows.
TEST_F(MageWindowTest, AMoveOrderedFromTheCastleShowsItsArrowAndNothingStale) {
    CMageWindow* window = StartTraining();
    ASSERT_NE(window, nullptr);
    Settle();
    const OwnCastle own = FindOwnCastle(*window, 1);
    ASSERT_EQ(own.buttons.size(), 1u);
    ASSERT_NE(own.buttons[0], nullptr);
    CSquare* castle = own.square;
    CSquare* next = window->GetGrid()->GetSquare(castle->GetX(), castle->GetY() - 1);
    ASSERT_NE(next, nullptr);
    const plat::Point c = centre(castle);
    const plat::Rect area{c.x - 200, c.y - 190, c.x + 200, std::min(c.y + 100, 600)};
    plat::headless::click(*window, centre(castle));
    Settle();
    ASSERT_EQ(window->GetOpenStructurePanel(), own.bar);
    const plat::Rect r = own.buttons[0]->rect();
    plat::headless::drag(*window, {(r.left + r.right) / 2, (r.top + r.bottom) / 2},
                         {kWarriorSlot.left + 20, kWarriorSlot.top + 10});
    Settle();
    ASSERT_EQ(window->GetRecruitOrders().size(), 1u);
    plat::headless::click(*window, {300, 260});
    Settle();
    ASSERT_EQ(window->GetOpenStructurePanel(), nullptr);
    StalePixels(*window, plat::Rect{0, 0, 800, 600}, "stale_bar_closed");
    const plat::Surface before = plat::headless::snapshot(*window);

    plat::headless::drag(*window, c, centre(next));
    Settle();
    ASSERT_EQ(castle->GetGroup()->GetMotionDestination(), next);
    const plat::Surface ordered = plat::headless::snapshot(*window);
    StalePixels(*window, area, "stale_move_ordered");
    // The arrow rises from the castle's square toward the next one, beside the group.
    int changed = 0;
    for (int y = c.y - 30; y < c.y + 30; ++y)
        for (int x = c.x - 30; x < c.x + 30; ++x) changed += ordered.at(x, y) != before.at(x, y);
    EXPECT_GT(changed, 100) << "the move order's arrow";
}

// The castle's group walks three squares to a town and takes it: the mana dialog asks for
// the town's kind over the board in the middle of the turn. After each turn, and so once
// the dialog is answered, the window shows what a full repaint shows.
TEST_F(MageWindowTest, ATownTakenUnderTheManaDialogLeavesNothingStale) {
    CMageWindow* window = StartTraining();
    ASSERT_NE(window, nullptr);
    Settle();
    CSquareGrid& grid = *window->GetGrid();
    CSquare* castle = grid.GetCanonicalSquare(8, 9);
    CGroup* group = castle->GetGroup();
    ASSERT_NE(group, nullptr);
    CSquare* town = grid.GetSquare(castle->GetX(), castle->GetY() - 3);
    ASSERT_TRUE(town && town->GetStructureKind() == kStructureTown && town->GetStructure());
    int asked = 0;
    for (CSquare* from = castle; from != town;) {
        CSquare* to = grid.GetSquare(from->GetX(), from->GetY() - 1);
        plat::headless::drag(*window, centre(from), centre(to));
        Settle();
        ASSERT_EQ(group->GetMotionDestination(), to);
        if (to == town) {
            plat::responder::act(CManaDlg::kTemplateId, [&asked](plat::Dialog& d) {
                ++asked;
                d.item<plat::Button>(plat::id::Ok)->click();
            });
        }
        window->GetEndTurnButton()->click();
        Settle();
        ASSERT_EQ(group->GetSquare(), to);
        StalePixels(*window, plat::Rect{0, 0, 800, 600}, "stale_toward_town_" + std::to_string(to->GetY()));
        from = to;
    }
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(town->GetStructure()->GetOwner(), window->GetLocalPlayer());
}

// A town of the player's on the board's right half (made the player's here): its bar pushes
// the board aside, time passes under it (the board's animations run), and a click on the
// board closes it again. The board comes back as a full repaint draws it.
TEST_F(MageWindowTest, ABarThatPushedTheBoardAsideLeavesNothingStaleWhenItCloses) {
    CMageWindow* window = StartTraining();
    ASSERT_NE(window, nullptr);
    Settle();
    CSquare* town = nullptr;
    window->GetGrid()->ForEachCanonical([&town](CSquare* square, int, int) {
        if (!town && square->GetStructureKind() == kStructureTown && square->GetStructure() &&
            centre(square).x >= 540 && !square->HasGroup())
            town = square;
    });
    ASSERT_NE(town, nullptr);
    town->GetStructure()->SetOwner(window->GetLocalPlayer(), false);
    GetDuelServices().RedrawSquare(town);
    plat::headless::click(*window, centre(town));
    Settle();
    ASSERT_NE(window->GetOpenStructurePanel(), nullptr);
    CGameBoard& board = window->GetBoardInput()->GetBoard();
    ASSERT_TRUE(board.IsShifted());
    plat::headless::runVirtual([] { return false; }, 3000);
    plat::headless::click(*window, {300, 260});
    Settle();
    ASSERT_EQ(window->GetOpenStructurePanel(), nullptr);
    ASSERT_FALSE(board.IsShifted());
    StalePixels(*window, plat::Rect{0, 0, 800, 600}, "stale_pushed_bar_closed");
}

}  // namespace

namespace {

// The splash screen's training duel played by the bot on the real window until the
// opponent's castle falls, then back on the splash screen.
using WindowTrainingRun = shelltest::ShellTest;

TEST_F(WindowTrainingRun, ATrainingDuelOnTheWindowPlaysToAResult) {
    TrainingRun run;
    run.seed = 7;
    run.botSeed = 1;
    run.turns = 400;
    run.deckPath = kDeck;
    std::vector<std::string> lines;
    std::string error;
    const int played = RunWindowTrainingDuel(run, error, [&lines](const std::string& line) { lines.push_back(line); });
    ASSERT_GT(played, 0) << error;
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "result: won (40)");
    EXPECT_EQ(lines.back(), "screen: splash");
}

}  // namespace

namespace {

// The network handshake reaches the window through its chat agent: the opponent's init and
// the server's ready start the board from the agreed seed.
TEST_F(MageWindowTest, TheHandshakeStartsTheNetworkDuel) {
    CMageWindow* window = StartNetwork(1);
    ASSERT_NE(window, nullptr);
    ASSERT_NE(window->GetChatAgent(), nullptr);
    EXPECT_EQ(window->GetGameAgent(), nullptr);
    CInitMsg init("bob", 3);
    init.m_seed = 4242;
    steps->dispatcher.DispatchMsg(&init, 0);
    CReadyMsg ready;
    steps->dispatcher.DispatchMsg(&ready, 0);
    ASSERT_NE(window->GetGameAgent(), nullptr);
    EXPECT_EQ(window->GetTurn(), 1);
    EXPECT_TRUE(window->GetEndTurnButton()->isEnabled());
    // The opponent's chat shows under its name.
    CMageChatMsg chat("hello", "someone", 0);
    steps->dispatcher.DispatchMsg(&chat, 0);
    EXPECT_NE(window->GetChatOutput().text().find("bob"), std::string::npos);
}

}  // namespace

namespace {

// The server's card-not-owned message closes the program, but only after the network path
// that brought it has returned.
TEST_F(MageWindowTest, ACardNotOwnedClosesTheProgramByAPostedClose) {
    CMageWindow* window = StartNetwork(1);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->StartNetworkGame(11, 1, 2));
    CTokenList tokens(CTokenList::kRead);
    tokens.AddToken("0*Fireball");
    std::unique_ptr<CMsg> msg(steps->dispatcher.CreateMsg(MsgType::CardNotOwned));
    msg->Tokens(&tokens);
    steps->dispatcher.DispatchMsg(msg.get(), 0);
    EXPECT_EQ(CountRecords("your opponent just played, Fireball"), 1);
    EXPECT_NE(app->GetMainFrame(), nullptr);
    EXPECT_EQ(Window(), window);
    Settle();
    EXPECT_EQ(app->GetMainFrame(), nullptr);
}

}  // namespace

namespace {

// The result picture closes onto the lobby while the player holds the button pressed on its
// words "Click to continue", where the lobby's VendorAd link lies: the release there opens
// no page, for its press was the picture's. A click of its own on the link opens it.
TEST_F(MageWindowTest, AReleaseOverTheLobbyAfterAPressOnTheResultPictureOpensNoLink) {
    const ScopedEnv browser("ORVALIS_BROWSER", (home / "no-such-browser").c_str());
    auto* lobby = app->GetScreen<CLobbyScreen>(kLobbyScreen, true);
    ASSERT_NE(lobby, nullptr);
    Doc().SetLobbyConnector([] { return true; });
    CMageWindow* window = StartNetwork(1);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->StartNetworkGame(11, 1, 2));
    Settle();
    const plat::Point words{635, 575};
    int pictures = 0;
    // Pressed, then closed as its time runs out.
    plat::responder::act(CPictureDlg::kTemplateId, [&](plat::Dialog& picture) {
        ++pictures;
        plat::headless::mouseDown(picture, picture.screenToClient(words));
    });
    CMageWindow::SetMenuRunner([](CMageWindow&) { return CMenuDlg::kConcede; });
    plat::responder::answerText("Do you want to concede", plat::id::Yes);
    window->GetMenuButton()->click();
    Settle();
    ASSERT_EQ(pictures, 1);
    ASSERT_EQ(app->GetCurrentIndex(), kLobbyScreen);
    ASSERT_EQ(plat::windowFromPoint(words), lobby);
    plat::headless::mouseUp(*lobby, lobby->screenToClient(words));
    Settle();
    EXPECT_EQ(CountRecords("urls?VendorAd"), 0);
    plat::headless::click(*lobby, lobby->screenToClient(words));
    Settle();
    EXPECT_EQ(CountRecords("urls?VendorAd"), 1);
}

// The result picture of a ranked duel carries its label; an unranked one shows the picture
// alone.
TEST_F(MageWindowTest, TheRankedLabelOnTheResultPicture) {
    CMageWindow* window = StartTraining();
    ASSERT_NE(window, nullptr);
    plat::Surface ranked;
    plat::Surface plain;
    plat::responder::act(CPictureDlg::kTemplateId, [&ranked](plat::Dialog& d) { ranked = plat::headless::snapshot(d); });
    window->ShowResultPicture(true, true);
    plat::responder::act(CPictureDlg::kTemplateId, [&plain](plat::Dialog& d) { plain = plat::headless::snapshot(d); });
    window->ShowResultPicture(true, false);
    ASSERT_FALSE(ranked.empty());
    ASSERT_EQ(ranked.size(), plain.size());
    std::string error;
    EXPECT_TRUE(plat::savePng(ranked, (kStartDir / "duel_result_ranked.png").string(), &error)) << error;
    CDIB label;
    ASSERT_TRUE(label.Load("bin\\bitmaps\\intrface\\endgame\\WinLabel.bmp"));
    const plat::Surface labelPixels = label.ToSurface();
    const int x = 192 + label.GetWidth() / 2;
    const int y = 564 + label.GetHeight() / 2;
    EXPECT_EQ(ranked.at(x, y), labelPixels.at(label.GetWidth() / 2, label.GetHeight() / 2));
    EXPECT_NE(ranked.at(x, y), plain.at(x, y));
    EXPECT_EQ(ranked.at(100, 100), plain.at(100, 100));
}

}  // namespace

namespace {

// Every modal box a duel shows, closed by every way a duel ends: the box closes, the window
// goes back to the lobby once, and nothing is used after the window has gone.
class DuelEndingTest : public MageWindowTest {
protected:
    // The box under test is the first modal box; every other box (the result's text or
    // picture, the reconnection's) is answered at once.
    struct Boxes {
        bool expectBox = false;
        plat::WindowHandle underTest = 0;
        int idles = 0;
        bool endingDone = false;
        bool forced = false;
        std::function<void()> ending;
    };
    Boxes boxes;

    void SetUp() override {
        MageWindowTest::SetUp();
        plat::responder::uninstall();
        plat::responder::setAutoInstall(false);
        plat::setModalObserver([this](plat::Window& w, plat::ModalEvent event) {
            if (event != plat::ModalEvent::Idle) return;
            if (boxes.expectBox && !boxes.underTest) boxes.underTest = w.handle();
            if (w.handle() != boxes.underTest) {
                if (auto* d = dynamic_cast<plat::Dialog*>(&w)) d->endDialog(plat::id::Cancel);
                return;
            }
            if (!boxes.endingDone) {
                boxes.endingDone = true;
                boxes.ending();
            } else if (++boxes.idles > 100) {
                // The duel left its box open: end it, so the test fails instead of hanging.
                boxes.forced = true;
                if (auto* d = dynamic_cast<plat::Dialog*>(&w)) d->endDialog(plat::id::Cancel);
            }
        });
    }
    void TearDown() override {
        plat::setModalObserver({});
        plat::responder::setAutoInstall(true);
        plat::responder::install();
        MageWindowTest::TearDown();
    }

    CMageWindow* StartedDuel() {
        CMageWindow* window = StartNetwork(1);
        if (!window || !window->StartNetworkGame(11, 1, 2)) return nullptr;
        Settle();
        return window;
    }
};

TEST_F(DuelEndingTest, EveryBoxOfTheDuelClosesWhenTheDuelEnds) {
    const auto verdict = [this](int type) {
        CGameResultMsg msg(type);
        steps->dispatcher.DispatchMsg(&msg, 0);
    };
    const std::pair<const char*, std::function<void()>> endings[] = {
        {"concede received", [&] { verdict(MsgType::Concede); }},
        {"61", [&] { verdict(MsgType::Inconsistent); }},
        {"70", [&] { verdict(MsgType::LostConnection); }},
        {"socket broken", [this] { Window()->OnGameSocketLost("Lost the connection to the game server."); }},
        {"own concede", [this] { Window()->SendConcede(); }},
    };
    const auto groupSquare = [](CMageWindow& w) -> CSquare* {
        CSquare* found = nullptr;
        w.GetGrid()->ForEachCanonical([&](CSquare* square, int, int) {
            if (!found && w.GetFirstGroup(square)) found = square;
        });
        return found;
    };
    const auto firstSpell = [](CMageWindow& w) -> CSpell* {
        CSpellList* hand = w.GetLocalPlayer() ? w.GetLocalPlayer()->GetHand() : nullptr;
        return hand ? hand->GetSpell() : nullptr;
    };
    // The duel's modeless panels on screen.
    const auto panels = [] {
        std::vector<plat::WindowHandle> out;
        for (plat::Window* w : plat::topLevelWindows())
            if (dynamic_cast<CDuelCardHelp*>(w) || dynamic_cast<CDetailDialog*>(w)) out.push_back(w->handle());
        return out;
    };
    enum class When { InTheDuel, InTheSetUp };
    struct Box {
        const char* name;
        bool modal;
        When when;
        // Opens the box; a modal one returns once it has closed.
        std::function<void(CMageWindow&)> open;
    };
    const Box kinds[] = {
        {"targeting box", true, When::InTheDuel,
         [&](CMageWindow& w) { w.GetHand()->RunTargetingBox(groupSquare(w), firstSpell(w)); }},
        {"menu", true, When::InTheDuel, [](CMageWindow& w) { w.GetMenuButton()->click(); }},
        {"concede question", true, When::InTheDuel,
         [](CMageWindow& w) {
             CMageWindow::SetMenuRunner([](CMageWindow&) { return CMenuDlg::kConcede; });
             w.GetMenuButton()->click();
         }},
        {"mana choice", true, When::InTheDuel, [](CMageWindow& w) { w.ChooseMana(nullptr); }},
        {"creature details", false, When::InTheDuel,
         [&](CMageWindow& w) {
             CSquare* square = groupSquare(w);
             std::vector<CSpellHost*> members = w.GetGroupMembers(w.GetFirstGroup(square));
             ASSERT_FALSE(members.empty());
             GetDetailDialogs().Open(&w, -1, dynamic_cast<CCreature*>(members.front()));
         }},
        {"recruit details", false, When::InTheDuel, [](CMageWindow& w) { OpenRecruitDetail(&w, 1); }},
        {"card help", false, When::InTheDuel, [&](CMageWindow& w) { w.GetHand()->OpenSidebar(&w, firstSpell(w)); }},
        {"card shown by a rule", true, When::InTheDuel,
         [&](CMageWindow& w) { static_cast<CDuelServices&>(w).ShowCard(firstSpell(w)); }},
        {"missing cards", true, When::InTheSetUp,
         [](CMageWindow& w) {
             CCardList missing;
             missing.Add(kLowestCardId);
             OfferMissingCardsDialog(missing, false, &w);
         }},
    };
    for (const Box& box : kinds) {
        for (const auto& [endingName, ending] : endings) {
            SCOPED_TRACE(std::string(box.name) + ", " + endingName);
            boxes = Boxes{};
            boxes.expectBox = box.modal;
            boxes.ending = ending;
            const int released = Count("releasing view 4");
            std::vector<plat::WindowHandle> open;
            if (box.when == When::InTheSetUp) {
                steps->whileChoosing = [this, &box] { box.open(*Window()); };
                StartNetwork(1);
            } else {
                CMageWindow* window = StartedDuel();
                ASSERT_NE(window, nullptr);
                box.open(*window);
                if (!box.modal) {
                    open = panels();
                    EXPECT_FALSE(open.empty());
                    ending();
                }
            }
            Settle();
            steps->whileChoosing = {};
            CMageWindow::SetMenuRunner({});
            SetGameOver(false);
            if (box.modal) {
                EXPECT_TRUE(boxes.endingDone);
                EXPECT_FALSE(boxes.forced) << "the box stayed open";
            }
            for (plat::WindowHandle h : open) EXPECT_EQ(plat::Window::fromHandle(h), nullptr);
            EXPECT_EQ(Window(), nullptr);
            EXPECT_NE(app->GetCurrentIndex(), kDuelScreen);
            EXPECT_EQ(Count("releasing view 4"), released + 1);
            EXPECT_EQ(FindMageDlg(), nullptr);
        }
    }
}

}  // namespace

namespace {

int Bells() {
    int n = 0;
    for (const plat::SoundEvent& e : plat::nullAudio()->events())
        n += e.kind == plat::SoundEvent::Kind::Play && e.name == "WAV_BELL";
    return n;
}

int Notices(const std::string& caption) {
    int n = 0;
    for (const auto& r : plat::responder::records()) n += r.messageBox && r.caption == caption;
    return n;
}

// The opponent's orders that complete a turn, or that come first, ring the bell; the game
// agent's warnings reach the player in the system's box: checksums apart, and local orders
// left waiting.
TEST_F(MageWindowTest, TheBellAndTheExchangesNoticesOnTheWindow) {
    CMageWindow* window = StartNetwork(1);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->StartNetworkGame(11, 1, 2));
    Settle();
    ASSERT_NE(plat::nullAudio(), nullptr);
    plat::nullAudio()->clearEvents();
    CGameAgent* agent = window->GetGameAgent();
    const auto remotePack = [&](std::int32_t checksumDelta) {
        CGameMsgPack pack;
        pack.m_turn = agent->GetCurrentTurn();
        pack.m_checksum = window->ComputeChecksum() + checksumDelta;
        pack.m_spells = std::make_unique<CSpellMsg>();
        pack.m_moves = std::make_unique<CMoveMsg>();
        pack.m_recruits = std::make_unique<CFactoryMsg>();
        steps->dispatcher.DispatchMsg(&pack, 0);
    };
    // The opponent first: the wait counter starts with the bell; END TURN then completes the
    // turn with the opponent's orders last to reach the move agent.
    remotePack(0);
    plat::pumpUntil(nullptr, 600);
    EXPECT_TRUE(window->GetWaitLabel().isVisible());
    EXPECT_EQ(Bells(), 1);
    int turn = agent->GetCurrentTurn();
    window->OnEndTurn();
    Settle();
    EXPECT_EQ(agent->GetCurrentTurn(), turn + 1);
    EXPECT_EQ(Bells(), 2);
    EXPECT_EQ(Notices("Checksum Error"), 0);

    // Local orders first, then the opponent's with another checksum: the bell, and the box.
    window->OnEndTurn();
    Settle();
    remotePack(1);
    Settle();
    EXPECT_EQ(Bells(), 3);
    EXPECT_EQ(Notices("Checksum Error"), 1);

    // Local orders that wait too long: the player is told once.
    turn = agent->GetCurrentTurn();
    window->OnEndTurn();
    plat::pumpUntil(nullptr, static_cast<int>(CGameAgent::kStallMs) + 2000);
    EXPECT_EQ(agent->GetCurrentTurn(), turn);
    EXPECT_EQ(Notices("Waiting for your opponent"), 1);
}

// The game server closes the duel's connection: the duel hears it at once, says so and goes
// back to the lobby, without the system's question about the broken connection.
TEST_F(MageWindowTest, AGameConnectionClosedByTheServerReturnsToTheLobby) {
    plat::setClockMode(plat::ClockMode::Real);
    std::string error;
    ASSERT_TRUE(Cipher::PrepareKeys(Cipher::KeyPictureFile(plat::dataRoot()), error)) << error;
    orv_test::FakeServer server(
        [](const std::string& ch) { return "PING :" + orv_test::ServerPing(ch) + "\n:game 001 alice :Welcome\n"; },
        std::chrono::seconds(120));
    QM_IRC_Dispatcher game;
    ASSERT_TRUE(game.Connect("127.0.0.1", server.port(), "alice", "pw", "#g12", ""));
    steps->network = &game;
    CMageWindow* window = StartNetwork(1);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->StartNetworkGame(11, 1, 2));
    Settle();
    const int released = Count("releasing view 4");
    server.Hangup();
    plat::pumpUntil([this] { return Window() == nullptr; }, 20000);
    Settle();
    EXPECT_EQ(Window(), nullptr);
    EXPECT_NE(app->GetCurrentIndex(), kDuelScreen);
    EXPECT_EQ(Count("releasing view 4"), released + 1);
    EXPECT_EQ(CountRecords("Lost the connection to the game server."), 1);
    EXPECT_EQ(CountRecords("Connection to server broken"), 0);
    EXPECT_EQ(game.GetSocket(), nullptr) << "the duel let its connection go";
    if (Window()) {
        Window()->ReturnToLobby();
        Settle();
    }
}

// The opponent's program ended once both decks were chosen: the server's verdict stays up
// while the set-up runs out of time, and the time-out's box comes over it. The top box is
// answered first, the verdict's some time later: the duel leaves once, for the lobby, and
// only after the box that the verdict's agent waits on has gone.
TEST_F(MageWindowTest, ASetUpTimeOutOverTheLostConnectionVerdictLeavesAfterBothBoxes) {
    ASSERT_NE(app->GetScreen<CLobbyScreen>(kLobbyScreen, true), nullptr);
    Doc().SetLobbyConnector([] { return true; });
    CMageWindow* window = StartNetwork(1);
    ASSERT_NE(window, nullptr);
    // As the chat agent sets it once it has joined the game channel.
    window->SetLaunchTimer(CMageChatAgent::kLaunchTimeoutMs);
    Settle();
    const int released = Count("releasing view 4");
    plat::responder::reset();
    // The verdict's box stays up past the time-out; the time-out's box over it is answered
    // as Escape answers it.
    plat::responder::actText("has lost connection to the server", [](plat::Dialog&) {
        plat::headless::runVirtual([] { return false; }, CMageChatAgent::kLaunchTimeoutMs + 5000);
    });
    CGameResultMsg verdict(MsgType::LostConnection);
    steps->dispatcher.DispatchMsg(&verdict, 0);
    Settle();
    std::vector<std::string> texts;
    for (const auto& r : plat::responder::records()) texts.push_back(r.text);
    EXPECT_EQ(texts, (std::vector<std::string>{CGameResultAgent::kLostConnectionText,
                                                "Could not launch game: bad game setup"}));
    EXPECT_EQ(Window(), nullptr);
    EXPECT_EQ(app->GetCurrentIndex(), kLobbyScreen);
    EXPECT_EQ(Count("releasing view 4"), released + 1);
}

// A duel that ends while one of its boxes waits for the player stays behind that box: the
// lobby comes once the box has gone, and the code that opened the box goes on with its window.
TEST_F(MageWindowTest, ADuelEndedUnderItsBoxLeavesOnlyAfterTheBox) {
    const auto dispatch = [this](CMsg& msg) { steps->dispatcher.DispatchMsg(&msg, 0); };
    struct Path {
        const char* name;
        const char* box;  // the box's text; null for the result picture
        bool started;
        std::function<void(CMageWindow&)> open;
        std::function<void()> ending;
    };
    const Path paths[] = {
        {"the handshake cannot start the board, the server's verdict comes under its box",
         "Could not launch game: bad game setup", false,
         [&](CMageWindow&) {
             CInitMsg init("bob", kHouseCount + 1);
             dispatch(init);
             CReadyMsg ready;
             dispatch(ready);
         },
         [&] {
             CGameResultMsg verdict(MsgType::LostConnection);
             dispatch(verdict);
         }},
        {"the opponent concedes during the set-up, which runs out of time under the picture", nullptr, false,
         [&](CMageWindow& w) {
             // The set-up's time-out as it stands 5 s before it runs out; the picture stays 10 s.
             w.SetLaunchTimer(5000);
             CGameResultMsg concede(MsgType::Concede);
             dispatch(concede);
         },
         [] {
             plat::headless::runVirtual([] { return CountRecords("Could not launch game") > 0; }, 9000);
         }},
        {"the own concession cannot be sent, the game connection breaks under its box",
         "Can't send message to server", true,
         [](CMageWindow& w) {
             CMageWindow::SetMenuRunner([](CMageWindow&) { return CMenuDlg::kConcede; });
             plat::responder::answerText("Do you want to concede", plat::id::Yes);
             w.GetMenuButton()->click();
         },
         [this] { Window()->OnGameSocketLost("Lost the connection to the game server."); }},
    };
    for (const Path& path : paths) {
        SCOPED_TRACE(path.name);
        plat::responder::reset();
        CMageWindow* window = StartNetwork(1);
        ASSERT_NE(window, nullptr);
        if (path.started) {
            ASSERT_TRUE(window->StartNetworkGame(11, 1, 2));
            // The connection is gone: nothing can be sent any more.
            steps->dispatcher.SetLineSink([](const std::string&) { throw DispatcherException("not connected", 2); });
        }
        Settle();
        // A lobby to return to (the one left for the duel has gone by now).
        ASSERT_NE(app->GetScreen<CLobbyScreen>(kLobbyScreen, true), nullptr);
        Doc().SetLobbyConnector([] { return true; });
        ASSERT_EQ(app->GetCurrentIndex(), kDuelScreen);
        const int released = Count("releasing view 4");
        int boxes = 0;
        const auto underTheBox = [&](plat::Dialog&) {
            ++boxes;
            path.ending();
            Settle();
            EXPECT_EQ(Window(), window) << "the duel left under its box";
            EXPECT_EQ(app->GetCurrentIndex(), kDuelScreen);
        };
        if (path.box)
            plat::responder::actText(path.box, underTheBox);
        else
            plat::responder::act(CPictureDlg::kTemplateId, underTheBox);
        path.open(*window);
        Settle();
        CMageWindow::SetMenuRunner({});
        SetGameOver(false);
        EXPECT_EQ(boxes, 1);
        EXPECT_EQ(Window(), nullptr);
        EXPECT_EQ(app->GetCurrentIndex(), kLobbyScreen);
        EXPECT_EQ(Count("releasing view 4"), released + 1);
    }
}

// A line typed in the duel's chat input goes as the duel's chat message and shows once.
TEST_F(MageWindowTest, TheChatInputSendsTheDuelsChatMessage) {
    std::vector<std::string> lines;
    SetDispatcherFactory([&lines] {
        auto dispatcher = std::make_unique<CLocalDispatcher>();
        dispatcher->SetLineSink([&lines](const std::string& line) { lines.push_back(line); });
        return dispatcher;
    });
    steps->network = GetDispatcher();
    CMageWindow* window = StartNetwork(1);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->StartNetworkGame(11, 1, 2));
    Settle();
    lines.clear();
    window->GetChatInput().setFocus();
    plat::headless::typeText("good luck");
    plat::headless::pressKey(plat::key::Return);
    Settle();
    EXPECT_EQ(window->GetChatInput().text(), "");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("G_" + std::to_string(MsgType::Chat) + "_", 0), 0u) << lines[0];
    const std::string shown = window->GetChatOutput().text();
    EXPECT_NE(shown.find("good luck"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("good luck"), shown.rfind("good luck")) << shown;
    window->ReturnToLobby();
    Settle();
    DeleteDispatcher();
    SetDispatcherFactory({});
}

// The chat box has room for two lines: once it holds more, the latest two show, and the
// empty line after the last line end stays below them. Checked on the window's picture:
// both rows of the box carry text.
TEST_F(MageWindowTest, TheChatBoxShowsItsLatestTwoLines) {
    CMageWindow* window = StartNetwork(1);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->StartNetworkGame(11, 1, 2));
    Settle();
    CChatRichEdit& box = window->GetChatOutput();
    const plat::Rect area = box.rect();
    const plat::Pixel555 background = plat::toPixel555(plat::rgb(0, 0, 0));
    // Pixels that are not the box's background in its upper and its lower half, left of its bar.
    const auto ink = [&](const plat::Surface& shot) {
        std::pair<int, int> n{0, 0};
        const int middle = (area.top + area.bottom) / 2;
        for (int y = area.top + 1; y < area.bottom - 1; ++y)
            for (int x = area.left + 2; x < area.right - 20; ++x)
                if (shot.at(x, y) != background) ++(y < middle ? n.first : n.second);
        return n;
    };
    const std::vector<std::string> said = {"first words", "second words", "third words", "fourth words"};
    for (std::size_t i = 0; i < said.size(); ++i) {
        CMageChatMsg chat(said[i], "bob", 0);
        steps->dispatcher.DispatchMsg(&chat, 0);
        Settle();
        const int lines = box.lineCount();
        SCOPED_TRACE(said[i] + ": " + std::to_string(lines) + " lines");
        const auto [upper, lower] = ink(plat::headless::snapshot(*window));
        EXPECT_EQ(box.firstVisibleLine(), std::max(0, lines - 3));
        EXPECT_GT(upper, 20);
        if (lines >= 3) {
            EXPECT_GT(lower, 20) << "the lower row of the chat box is empty";
        }
    }
    EXPECT_NE(box.text().find("fourth words"), std::string::npos);
    std::string error;
    EXPECT_TRUE(plat::savePng(plat::headless::snapshot(*window), (kStartDir / "duel_window_chat.png").string(), &error))
        << error;
    window->ReturnToLobby();
    Settle();
}

}  // namespace
