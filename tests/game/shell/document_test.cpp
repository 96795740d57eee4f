// The document: the login, the set-up of a duel and the wait dialog.
#include <gtest/gtest.h>

#include <memory>

#include "common/current_player.h"
#include "common/registry.h"
#include "game/shell/velmora_doc.h"
#include "platform/sys/settings.h"
#include "platform/ui/dialog.h"
#include "shell_test_util.h"

namespace {

using namespace shelltest;

class DocumentTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        // Profile values are kept under this key, so it must be set before a test writes or
        // deletes VMPort.
        QM_Misc::SetRegistryKey("Quillmark", "Velmora");
    }
};

TEST_F(DocumentTest, NetworkGamePortComesFromTheProfileForTheDefaultPorts) {
    struct Case {
        int port;
        // No value means that the entry is absent, which is a different case from a stored 0.
        std::optional<int> vmPort;  // the profile's "VMPort"
        int expected;
    };
    // Only the ports 8061 and 0 give way to the profile: with VMPort 9000 both become 9000, while
    // 7000 stays 7000. A VMPort of 0 counts as none, so the result is 8061.
    const Case cases[] = {
        {8061, std::nullopt, 8061}, {0, std::nullopt, 8061}, {8061, 9000, 9000}, {0, 9000, 9000},
        {0, 0, 8061},               {8061, 0, 8061},         {7000, 9000, 7000}, {80, std::nullopt, 80},
    };
    for (const Case& c : cases) {
        // The setting outlives a round, so a row without one has to delete what an earlier row
        // wrote.
        if (c.vmPort) QM_Misc::WriteProfileInt("", "VMPort", *c.vmPort);
        else plat::settings(plat::Hive::User).deleteValue(QM_Misc::GetProfileKeyPath(), "VMPort");
        CVelmoraDoc doc;
        ASSERT_TRUE(doc.SetupNetworkGame("bob", 1, "#duel7", 1, "game.example", c.port));
        EXPECT_EQ(doc.GetGameServer().port, c.expected) << c.port;
        EXPECT_EQ(doc.GetGameServer().host, "game.example");
        EXPECT_EQ(doc.GetGameMode(), CVelmoraDoc::kNetworkGame);
        EXPECT_EQ(doc.GetOpponent(), "bob");
        EXPECT_EQ(doc.GetEdge(), 1);
        EXPECT_EQ(doc.GetRanked(), 1);
        EXPECT_EQ(doc.GetChannel(), "#duel7");
    }
}

TEST_F(DocumentTest, TrainingGameAndLogin) {
    CVelmoraDoc doc;
    EXPECT_EQ(doc.GetGameMode(), CVelmoraDoc::kNoGame);
    EXPECT_EQ(doc.GetEdge(), 0);
    EXPECT_EQ(doc.GetRanked(), 0);
    // A network game is set up first, so that the training game has values to clear.
    ASSERT_TRUE(doc.SetupNetworkGame("bob", 1, "#c", 1, "h", 7000));
    ASSERT_TRUE(doc.SetupTrainingGame());
    EXPECT_EQ(doc.GetGameMode(), CVelmoraDoc::kTrainingGame);
    EXPECT_EQ(doc.GetGameServer(), (CServerEntry{"", -1}));
    EXPECT_EQ(doc.GetOpponent(), "TRAINER");
    EXPECT_EQ(doc.GetEdge(), 0);
    EXPECT_EQ(doc.GetRanked(), 0);
    EXPECT_EQ(doc.GetChannel(), "");

    ASSERT_TRUE(doc.SetLogin("alice", "s3cret", "Hello there"));
    EXPECT_EQ(doc.GetLoginName(), "alice");
    EXPECT_EQ(doc.GetPassword(), "s3cret");
    EXPECT_EQ(doc.GetBillboard(), "Hello there");
    // The login also reaches the program-wide player name, which is why it is emptied again at the
    // end.
    EXPECT_EQ(QM_Misc::GetCurrentPlayerName(), "alice");
    QM_Misc::SetCurrentPlayerName("");
}

// Counts its living instances, so that the test can see when the document destroys a dialog.
class WaitDialog : public plat::Dialog {
public:
    explicit WaitDialog(int* alive) : plat::Dialog(Form()), alive_(alive) { ++*alive_; }
    ~WaitDialog() override { --*alive_; }

private:
    // Static because its result is passed to the base constructor, before this object's own
    // members exist.
    static plat::DialogTemplate Form() {
        plat::DialogTemplate t;
        t.id = 960;
        t.size = {200, 80};
        return t;
    }
    int* alive_;
};

TEST_F(DocumentTest, OneWaitDialogAtATime) {
    // Declared before the document, so it is still there when the document's destruction takes a
    // dialog with it.
    int alive = 0;
    CVelmoraDoc doc;
    doc.HideWaitDialog();  // none: nothing happens
    EXPECT_EQ(doc.GetWaitDialog(), nullptr);

    doc.ShowWaitDialog(std::make_unique<WaitDialog>(&alive), nullptr);
    plat::Dialog* first = doc.GetWaitDialog();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    doc.ShowWaitDialog(std::make_unique<WaitDialog>(&alive), nullptr);
    // Two dialogs were handed over and one is alive, so showing the second destroyed the first.
    // The pointer taken above must not be used from here on.
    EXPECT_EQ(alive, 1);
    ASSERT_NE(doc.GetWaitDialog(), nullptr);
    EXPECT_TRUE(doc.GetWaitDialog()->isVisible());

    doc.HideWaitDialog();
    EXPECT_EQ(alive, 0);
    EXPECT_EQ(doc.GetWaitDialog(), nullptr);
    // Hiding again after the dialog is gone must do no harm.
    doc.HideWaitDialog();
}

}  // namespace
