#pragma once
// The deck editor's main window, 800 x 600 drawn from pictures: the collection above, seven
// cards at a time under four tabs of filters; the deck being built below in four columns
// of stacked cards with its figures and the description of the card under the mouse; the
// buttons that make, load, save and delete decks, give help, update the collection and
// leave. Cards move by dragging and double clicks; every move keeps the collection's use
// counts and the deck list's copy limit, so a deck never holds more copies than are owned.
#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/card_list.h"
#include "common/sprite.h"
#include "deckeditor/sprite_slider.h"
#include "platform/core/message.h"
#include "platform/core/window.h"
#include "platform/gfx/font.h"

namespace plat {
class ToolTip;
}

class CDeck;
class CQmCollection;
class CSoundSystem;
class CCollectionEntry;

class CDeckEditorWnd : public plat::Window {
public:
    static constexpr int kWidth = 800;
    static constexpr int kHeight = 600;
    static constexpr int kNoCard = CCardList::kEmpty;
    static constexpr int kSlots = 7;
    static constexpr int kDeckColumns = 4;
    static constexpr int kDeckRows = 7;

    enum Tab { kManaTab = 0, kHouseTab = 1, kKindTab = 2, kCostTab = 3 };
    // What `modified` holds.
    enum Modified { kUnchanged = 0, kCardsChanged = 1, kNameOrHouseChanged = 2 };

    static constexpr const char* kSaveQuestion = "Do you want to save the deck you are working on?";
    static constexpr const char* kUpdateQuestion =
        "Updating Collection will discard any unsaved changes you have made to the current deck.Do you wish to "
        "continue?";
    static constexpr const char* kSavedText = "Your deck has been saved";
    static constexpr const char* kReplaceQuestion = "Do you want to replace the old deck file?";
    static constexpr const char* kWriteError = "Error writing deck file: ";
    static constexpr const char* kNoDescription = "No description";

    CDeckEditorWnd();
    ~CDeckEditorWnd() override;

    // With a title bar, centred on the screen, on a desktop larger than 800 x 600 both ways;
    // otherwise filling the screen's corner as a popup. False when the window was not made
    // (a picture missing is named in a box first).
    bool Create(const std::string& title, plat::Size desktop, plat::Size screen, CQmCollection* collection,
                CDeck* deck, const std::string& player);
    static plat::CreateParams Placement(plat::Size desktop, plat::Size screen);

    // Downloads the costs and the collection again (the application's start-up step).
    void SetCollectionReloader(std::function<bool()> reload) { m_reload = std::move(reload); }

    // Escape while a card is dragged puts it back and does nothing else; otherwise it takes
    // the Exit path: the save question when the deck is changed, then the program ends with
    // exit code 18.
    virtual void OnEscape();
    // The Exit button: false when the user stayed.
    bool Exit(int exitCode);

    // The operations of the buttons.
    bool SaveDeck();
    // The deck chooser in editing mode, then the deck it gives.
    bool LoadDeck();
    // Takes a deck read from `file` after checking it against the collection: cards not
    // owned (or past the copy limit) are offered for removal in the missing-cards dialog;
    // choosing another deck there leaves everything as it was and gives false.
    bool LoadDeck(const CDeck& deck, const std::filesystem::path& file);
    void ResetDeck();
    void NewDeck();
    void DeleteDeck();
    void ChooseHouse();
    void UpdateCollection();
    // 0 when the deck has a house; otherwise the house its cards' mana suggests.
    int SuggestHouse() const;
    bool AddToDeck(int id, bool scroll);
    bool RemoveFromDeck(int id);
    // The card under the point in the deck columns, or kNoCard; remembering the grab
    // offset for a drag.
    int DeckCardAt(plat::Point p, bool rememberGrab);

    // State, for the program's tests and its pictures.
    const CCardList& GetDeckList() const { return m_list; }
    const CDeck& GetDeck() const { return *m_deck; }
    int GetModified() const { return m_modified; }
    bool HasHouse() const { return m_houseChosen; }
    const std::string& GetDeckFileName() const { return m_fileName; }
    const std::string& GetDescription() const { return m_description; }
    int GetCurrentTab() const { return m_tab; }
    CSpriteSlider& CollectionSlider() { return m_collectionSlider; }
    CSpriteSlider& DeckSlider() { return m_deckSlider; }
    // The sound device holder; null before the window is made and after it is destroyed.
    const CSoundSystem* GetSoundSystem() const { return m_sound.get(); }
    std::array<bool, 6>& ManaFlags() { return m_mana; }
    std::array<bool, 12>& HouseFlags() { return m_houses; }
    std::array<bool, 4>& KindFlags() { return m_kinds; }
    std::array<bool, 3>& CostFlags() { return m_costs; }
    // The collection entries shown, from the left.
    std::vector<int> ShownCollection();
    // The deck's distinct cards in the cells they are drawn in, column by column.
    std::vector<int> ShownDeck() const;
    std::filesystem::path DeckFolderPath() const;
    // The font in which a card's name fits `width` (the smallest when none does).
    const plat::Font& NameFont(const std::string& name, int width) const;

    // Regions of the window.
    static plat::Rect CollectionSlot(int i);
    static plat::Rect DeckCell(int column, int row);
    static plat::Rect TabRect(int tab);
    // The toggle rectangles of a tab, in the order of its flags.
    static std::vector<plat::Rect> ToggleRects(int tab);
    static constexpr plat::Rect kCollectionArea{5, 87, 795, 240};
    static constexpr plat::Rect kDeckArea{10, 306, 520, 560};
    static constexpr plat::Rect kReverseButton{495, 18, 583, 44};
    static constexpr plat::Rect kClearButton{587, 18, 675, 44};
    static constexpr plat::Rect kUpdateButton{686, 18, 793, 83};
    static constexpr plat::Rect kCollectionLeft{6, 239, 20, 253};
    static constexpr plat::Rect kCollectionRight{777, 239, 792, 253};
    static constexpr plat::Rect kCollectionSliderRect{24, 240, 773, 253};
    static constexpr plat::Rect kDeckLeft{6, 549, 20, 563};
    static constexpr plat::Rect kDeckRight{523, 549, 537, 563};
    static constexpr plat::Rect kDeckSliderRect{25, 550, 519, 563};
    static constexpr plat::Rect kHouseLarge{547, 258, 792, 306};
    static constexpr plat::Rect kHouseSmall{647, 282, 792, 306};
    // Once a deck has been saved in this run the house button sits 12 pixels lower.
    static constexpr plat::Rect kHouseLargeAfterSave{547, 270, 792, 318};
    static constexpr plat::Rect kHouseSmallAfterSave{647, 294, 792, 318};
    // Names of deck cards: right-aligned in this width from the card's left.
    static constexpr int kDeckNameWidth = 105;
    static constexpr int kCollectionNameWidth = 90;
    // The right edge of the deck's panel in the background picture.
    static constexpr int kDeckPanelRight = 545;
    static constexpr plat::Rect kNewButton{6, 569, 126, 594};
    static constexpr plat::Rect kLoadButton{131, 569, 252, 594};
    static constexpr plat::Rect kSaveButton{257, 569, 379, 594};
    static constexpr plat::Rect kDeleteButton{384, 569, 504, 594};
    static constexpr plat::Rect kHelpButton{546, 569, 667, 590};
    static constexpr plat::Rect kExitButton{672, 569, 793, 590};
    static constexpr plat::Rect kDescriptionRect{550, 318, 790, 560};

protected:
    bool onCreate() override;
    void onDestroy() override;
    void onPaint(plat::Dc& dc) override;
    bool onEraseBackground(plat::Dc& dc) override;
    void onClose() override;
    void onLButtonDown(plat::Point p, unsigned keys) override;
    void onLButtonUp(plat::Point p, unsigned keys) override;
    void onLButtonDblClk(plat::Point p, unsigned keys) override;
    void onRButtonDown(plat::Point p, unsigned keys) override;
    void onMouseMove(plat::Point p, unsigned keys) override;

private:
    struct Sprites;
    enum class Pressed { None, CollectionLeft, CollectionRight, DeckLeft, DeckRight, Reverse, Clear, New, Load,
                         Save, Delete, Help, Exit, Update, House };

    bool LoadSprites();
    void RelayToTips(plat::MsgId id, plat::Point p);
    void SelectTab(int tab);
    // Before New, Load and leaving: save, discard or stay (false).
    bool SaveOrDiscard();
    CCollectionEntry* SlotEntry(int slot);
    int SlotAt(plat::Point p) const;
    void PutBackHeldCard();
    // The collection's copies in use become the deck list's.
    void CountDeckInCollection();
    void SetFiltersChanged();
    void Describe(int id);
    void ShowCardHelp(int id);
    void DrawCard(plat::Dc& dc, int id, int x, int y, bool collection);
    void DrawManaIcons(plat::Dc& dc, int id, int x, int y);
    plat::Rect HouseButtonRect() const {
        if (m_savedOnce) return m_houseChosen ? kHouseSmallAfterSave : kHouseLargeAfterSave;
        return m_houseChosen ? kHouseSmall : kHouseLarge;
    }
    void DrawName(plat::Dc& dc, const std::string& name, const plat::Rect& box) const;
    int Box(const std::string& text, unsigned type);

    CQmCollection* m_collection = nullptr;
    CDeck* m_deck = nullptr;
    std::string m_player;
    std::function<bool()> m_reload;
    std::unique_ptr<Sprites> m_sprites;
    // One tool tip per filter tab (only the current one active) and one for the slots.
    std::array<std::unique_ptr<plat::ToolTip>, 4> m_tabTips;
    std::unique_ptr<plat::ToolTip> m_slotTip;
    std::unique_ptr<CSoundSystem> m_sound;
    CCardList m_list;
    std::string m_fileName;
    std::string m_lastChosen;
    bool m_houseChosen = false;
    bool m_savedOnce = false;
    int m_modified = kUnchanged;
    int m_tab = kManaTab;
    std::array<bool, 6> m_mana{true, true, true, true, true, true};
    std::array<bool, 12> m_houses{true, true, true, true, true, true, true, true, true, true, true, true};
    std::array<bool, 4> m_kinds{true, true, true, true};
    std::array<bool, 3> m_costs{true, true, true};
    CSpriteSlider m_collectionSlider;
    CSpriteSlider m_deckSlider;
    bool m_trackCollection = false;
    bool m_trackDeck = false;
    int m_dragFromCollection = kNoCard;
    int m_dragFromDeck = kNoCard;
    plat::Point m_grab{0, 0};
    plat::Point m_dragPos{0, 0};
    Pressed m_pressed = Pressed::None;
    int m_describedSlot = -1;
    std::string m_description;
    plat::Font m_nameFont{"Arial", 12, plat::Font::kBold};
    plat::Font m_narrowNameFont{"Arial", 11, plat::Font::kBold};
    plat::Font m_smallNameFont{"Arial", 10, plat::Font::kNormal};
    plat::Font m_numberFont{"Arial", 16, plat::Font::kBold};
    plat::Font m_textFont{"Arial", 14};
};
