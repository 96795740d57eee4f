#pragma once
// CChooseDeckDlg: the modal dialog in which the player picks a deck from the deck files of
// the player's deck folder (the folder the deck editor saves to), or has one built from the
// collection: the game program runs it in play mode for a duel, the deck editor in editing
// mode to load a deck. The chosen deck is checked against the collection (offering to go on
// without the cards the player does not own) before it reaches the caller's deck: a refused
// or unreadable deck never does.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/deck.h"
#include "common/modal_box.h"
#include "common/sprite.h"
#include "platform/ui/dialog.h"

class CCardList;
class CQmCollection;

// Asked when a deck holds cards the collection does not: true to go on without them.
using MissingCardsOffer = std::function<bool(const CCardList& missing, bool editing)>;

// The missing-cards dialog run modally over `parent`.
bool OfferMissingCardsDialog(const CCardList& missing, bool editing, plat::Window* parent);

// True when the list may be used: nothing is missing from the collection, or the offer
// accepted going on without the missing cards, which are then removed from the list once
// each. No offer: false whenever something is missing. The collection's use counts are
// reset first and left counting the list.
bool CheckDeckAgainstCollection(CCardList& cards, CQmCollection& collection, bool editing,
                                const MissingCardsOffer& offer);

class CChooseDeckDlg : public plat::Dialog {
public:
    static constexpr int kTemplateId = 144;
    static constexpr int kList = 1012;
    static constexpr int kHelpButton = 9;
    static constexpr int kBuildButton = 4;
    static constexpr const char* kAutoDeckFile = "AutoDeck.dck";
    static constexpr const char* kReadError = "An error occurred reading deck file ";
    static constexpr const char* kListError = "Error reading file ";

    // target receives the chosen deck, chosenFile (may be null) its path. Play mode checks
    // the 30-card minimum too and hides Cancel. The deck folder is the collection player's.
    CChooseDeckDlg(CDeck& target, CQmCollection& collection, std::string* chosenFile, bool editing,
                   plat::Window* parent);

    int DoModal() { return doModal(m_parent); }

    // Reads, checks and hands over the deck file: true when the target deck now holds it.
    bool ReadDeck(const std::filesystem::path& path);

    // Replaces the missing-cards dialog (tests, and callers without a window).
    void SetMissingCardsOffer(MissingCardsOffer offer) { m_offer = std::move(offer); }
    // The player's deck folder; none when the player's name cannot name a folder.
    const std::optional<std::filesystem::path>& GetFolder() const { return m_folder; }

protected:
    bool onInitDialog() override;
    void onPaint(plat::Dc& dc) override;
    void onOK() override;
    bool onCommand(int controlId, int code, plat::WindowHandle sender) override;
    bool preTranslateMessage(plat::Message& m) override;

private:
    void FillList();
    void OnBuildDeck();
    void OnHelp();

    // Counts the chooser as an open modal box for exactly as long as the object lives.
    QM_Misc::CModalBoxScope m_modalBox;
    std::optional<std::filesystem::path> m_folder;
    CDeck& m_target;
    CQmCollection& m_collection;
    std::string* m_chosenFile;
    bool m_editing;
    plat::Window* m_parent;
    MissingCardsOffer m_offer;
    std::vector<std::filesystem::path> m_files;  // item data indexes this
    CSprite m_background;
    CSprite m_caption;
};

// What the duel's set-up asks for its deck.
class IDuelDeckChooser {
public:
    virtual ~IDuelDeckChooser() = default;
    // True when a deck was chosen into `deck`; false leaves it as it was.
    virtual bool ChooseDeck(CDeck& deck, CQmCollection& collection) = 0;
};

// The chooser in play mode, without a parent.
class CDuelDeckChooser : public IDuelDeckChooser {
public:
    bool ChooseDeck(CDeck& deck, CQmCollection& collection) override;
};
