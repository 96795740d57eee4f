/*
 * Shows the collection, the filters and the deck in one window and turns mouse presses into
 * changes of them. A card taken from the collection is counted there as used; while it is dragged
 * it lives in m_dragFromCollection or m_dragFromDeck, and a refused drop sends it back where it
 * came from. Handlers change the filter flags, sliders or m_list and then invalidate; onPaint
 * works out again what is visible. Saving and loading work on separate copies, so that a cancelled
 * dialog or failed write leaves the deck on screen alone. Create must have set the collection and
 * deck, and onCreate the pictures, before the mouse handlers run.
 */
#include "deckeditor/deck_editor_wnd.h"

#include <algorithm>
#include <map>

#include "common/card_data.h"
#include "common/collection.h"
#include "common/deck.h"
#include "common/deck_chooser_dlg.h"
#include "common/deck_files.h"
#include "common/directories.h"
#include "common/file_errors.h"
#include "common/log.h"
#include "common/misc_utils.h"
#include "common/spell_cost.h"
#include "common/web_pages.h"
#include "deckeditor/card_texts.h"
#include "deckeditor/deck_house_dlg.h"
#include "deckeditor/delete_deck_dlg.h"
#include "deckeditor/sound_system.h"
#include "deckeditor/spell_card_help.h"
#include "platform/core/cursor.h"
#include "platform/core/event_loop.h"
#include "platform/gfx/text.h"
#include "platform/sys/paths.h"
#include "platform/ui/control.h"
#include "platform/ui/message_box.h"
#include "platform/ui/tooltip.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kCaption = "Cardwright";

// Mana kinds in the order of the cost record's fields and of the mana icons.
constexpr int kFieldKinds[6] = {MANA_CLARITY, MANA_ORDER, MANA_WORLD, MANA_WILL, MANA_STRIFE, MANA_MYSTERY};

// One filter button. The same rectangle serves the hit test, the tool tip and the painting, so
// moving a button means changing it here alone.
struct Toggle {
    plat::Rect rect;
    int normalId;
    int offId;
    const char* tip;
};

// The position of an entry in its list is also its index in the tab's flag array, its pictures and
// its tool id. The entries therefore must not be sorted by their place on the screen. The lists
// are built once, so the returned reference stays valid for the whole run.
const std::vector<Toggle>& Toggles(int tab) {
    static const std::vector<Toggle> kMana = {
        {{470, 52, 533, 72}, 61300, 61306, "Toggles Clarity"}, {{272, 52, 335, 72}, 61301, 61307, "Toggles Order"},
        {{206, 52, 269, 72}, 61302, 61308, "Toggles World"},   {{536, 52, 599, 72}, 61303, 61309, "Toggles Will"},
        {{404, 52, 467, 72}, 61304, 61310, "Toggles Strife"},  {{338, 52, 401, 72}, 61305, 61311, "Toggles Myst"}};
    static const std::vector<Toggle> kHouses = {
        {{217, 41, 305, 59}, 61312, 61324, "Toggles MAKING"},      {{403, 41, 491, 59}, 61313, 61325, "Toggles LIFE"},
        {{310, 41, 398, 59}, 61314, 61326, "Toggles HOPE"},        {{589, 41, 677, 59}, 61315, 61327, "Toggles NATURE"},
        {{124, 41, 212, 59}, 61316, 61328, "Toggles JUSTICE"},     {{496, 41, 584, 59}, 61317, 61329, "Toggles BODY"},
        {{217, 62, 305, 80}, 61318, 61330, "Toggles UNMAKING"},    {{403, 62, 491, 80}, 61319, 61331, "Toggles DEATH"},
        {{310, 62, 398, 80}, 61320, 61332, "Toggles DESPAIR"},     {{589, 62, 677, 80}, 61321, 61333, "Toggles ABOMINATION"},
        {{124, 62, 212, 80}, 61322, 61334, "Toggles WAR"},         {{496, 62, 584, 80}, 61323, 61335, "Toggles MIND"}};
    // The fourth entry's picture ids lie outside the run of the other three, so the ids can't be
    // computed from the index.
    static const std::vector<Toggle> kKinds = {{{405, 53, 494, 69}, 61343, 61348, "Toggles Summoning Spells"},
                                               {{302, 53, 391, 69}, 61344, 61349, "Toggles Manifestation Spells"},
                                               {{199, 53, 288, 69}, 61345, 61350, "Toggles Alteration Spells"},
                                               {{508, 53, 597, 69}, 61377, 61378, "Toggles Conjuration Spells"}};
    static const std::vector<Toggle> kCosts = {{{199, 53, 300, 69}, 61336, 61339, "Toggles Low Cost Spells"},
                                               {{346, 53, 447, 69}, 61337, 61340, "Toggles Medium Cost Spells"},
                                               {{493, 53, 594, 69}, 61338, 61341, "Toggles High Cost Spells"}};
    // Any tab number other than the first three gets the cost toggles, as in TabRect and in the
    // flag selection further down.
    switch (tab) {
        case CDeckEditorWnd::kManaTab: return kMana;
        case CDeckEditorWnd::kHouseTab: return kHouses;
        case CDeckEditorWnd::kKindTab: return kKinds;
        default: return kCosts;
    }
}

// The first tool id of each tab's tool tip.
constexpr int kTabToolIds[4] = {2000, 3000, 5000, 4000};
// Slot i of the collection has tool id 1000 + i. onPaint uses the same sum to replace the tip's
// text.
constexpr int kSlotToolId = 1000;

// Sort headings and the deck list orders they give.
struct Heading {
    // Both the place to click and the place where onPaint draws the sort mark.
    plat::Rect rect;
    int order;
};
// The order numbers go to CCardList::Sort and are compared with its current order. They don't
// follow the left-to-right position, and 2 has no heading.
constexpr Heading kHeadings[] = {
    {{198, 293, 217, 307}, 0}, {{266, 293, 285, 307}, 1}, {{339, 293, 358, 307}, 4}, {{434, 293, 453, 307}, 3}};

// Indexed by house number 1 to 12. Entry 0 is the colour for a card whose house number is not a
// house.
constexpr plat::ColorRef kHouseColours[13] = {
    plat::rgb(240, 240, 240), plat::rgb(100, 240, 40),  plat::rgb(100, 240, 140), plat::rgb(180, 240, 200),
    plat::rgb(10, 240, 80),   plat::rgb(180, 200, 180), plat::rgb(80, 240, 140),  plat::rgb(240, 200, 180),
    plat::rgb(100, 100, 100), plat::rgb(100, 80, 140),  plat::rgb(140, 80, 80),   plat::rgb(240, 40, 40),
    plat::rgb(100, 180, 240)};

// The largest amount of each mana kind, in the order of the figures under the deck.
constexpr std::pair<int, int> kMaxFigures[6] = {{MANA_ORDER, 272},   {MANA_STRIFE, 321}, {MANA_CLARITY, 370},
                                                {MANA_MYSTERY, 418}, {MANA_WILL, 467},   {MANA_WORLD, 516}};

// The deck's slider and left arrow reach into the bottom of its area (the right arrow lies right
// of it) and answer there: a press among the deck's cards is one above them.
bool OnDeckScroller(plat::Point p) {
    // The right arrow is tested as well, so that one function covers the whole scroller wherever
    // its parts lie.
    return CDeckEditorWnd::kDeckSliderRect.contains(p) || CDeckEditorWnd::kDeckLeft.contains(p) ||
           CDeckEditorWnd::kDeckRight.contains(p);
}

// Left clicks and double clicks use this test, which keeps a press on the slider from picking up a
// card that reaches down behind it.
bool InDeckCards(plat::Point p) { return CDeckEditorWnd::kDeckArea.contains(p) && !OnDeckScroller(p); }

}  // namespace

// Holds the window's pictures as one unit. LoadSprites hands it over only when everything has
// loaded, so a non-null m_sprites means that each picture can be drawn.
struct CDeckEditorWnd::Sprites {
    CSprite background;
    // Eight pictures are loaded, but onPaint draws only those with an even index, one for each
    // tab.
    std::array<CSprite, 8> faces;
    // Index 0 is the button at rest and 1 the pressed one; reverse follows the same order.
    std::array<CSprite, 2> clear;
    std::array<CSprite, 2> reverse;
    CSprite load, save, newDeck, deleteDeck, houseLarge, houseSmall, help, exit, update;
    CSprite sortMark, leftArrow, rightArrow, thumb;
    CSprite cardBack;
    std::array<CSprite, 6> mana;
    std::array<CSprite, 12> banners;
    // Per tab, per toggle: the normal and the off picture.
    std::array<std::vector<std::array<std::unique_ptr<CSprite>, 2>>, 4> toggles;
};

CDeckEditorWnd::CDeckEditorWnd() = default;
// Defined after Sprites, because the type is complete only from there on and destroying its owning
// pointer needs the complete type.
CDeckEditorWnd::~CDeckEditorWnd() = default;

// Chooses between a centred frame and a popup at the corner. The desktop must be larger than the
// window in both directions, while the screen may be exactly its size. A desktop of just the
// window's size therefore gets the popup.
plat::CreateParams CDeckEditorWnd::Placement(plat::Size desktop, plat::Size screen) {
    plat::CreateParams cp;
    cp.parent = nullptr;
    cp.doubleClicks = true;
    cp.visible = true;
    if (desktop.cx > kWidth && desktop.cy > kHeight && screen.cx >= kWidth && screen.cy >= kHeight) {
        // On a screen that is a window of its own (800 x 600 on a larger desktop) the desktop
        // gives that window the title bar, and the window is the screen's whole.
        cp.kind = plat::WindowKind::Frame;
        // Centres the window. One of 800 x 600 on a 1920 x 1080 screen starts at (1920 - 800) / 2
        // = 560 and (1080 - 600) / 2 = 240; on a screen of its own size it starts at 0, 0.
        cp.rect = plat::Rect::fromXywh((screen.cx - kWidth) / 2, (screen.cy - kHeight) / 2, kWidth, kHeight);
    } else {
        // Over the whole of a small desktop, above its panels; on a smaller one still at its
        // corner, the right and bottom parts off the screen.
        cp.kind = plat::WindowKind::Popup;
        cp.maximized = true;
        cp.rect = plat::Rect::fromXywh(0, 0, kWidth, kHeight);
    }
    return cp;
}

// Keeps the collection and the deck as plain pointers and does not delete them, so both must live
// as long as the window uses them. They are stored before create, so that they are in place for
// whatever runs during the window's creation.
bool CDeckEditorWnd::Create(const std::string& title, plat::Size desktop, plat::Size screen,
                            CQmCollection* collection, CDeck* deck, const std::string& player) {
    m_collection = collection;
    m_deck = deck;
    m_player = player;
    if (m_deck) {
        m_deck->SetName(kNoDescription);
        m_deck->SetReserved(1);
        m_deck->SetHouse(0);
    }
    plat::CreateParams cp = Placement(desktop, screen);
    cp.text = title;
    return create(cp);
}

// Slots stand edge to edge, 112 wide: slot 0 starts at x = 5 and slot 2 at 5 + 224 = 229.
plat::Rect CDeckEditorWnd::CollectionSlot(int i) { return plat::Rect::fromXywh(5 + 112 * i, 107, 112, 125); }

// Cards in a column overlap, so only a strip of 14 pixels of each can be seen and clicked. The
// bottom row has nothing over it and gets the full 123. Column 1, row 2 starts at x = 12 + 134 =
// 146 and y = 318 + 28 = 346.
plat::Rect CDeckEditorWnd::DeckCell(int column, int row) {
    return plat::Rect::fromXywh(12 + 134 * column, 318 + 14 * row, 134, row == kDeckRows - 1 ? 123 : 14);
}

plat::Rect CDeckEditorWnd::TabRect(int tab) {
    switch (tab) {
        case kHouseTab: return {120, 15, 211, 40};
        case kManaTab: return {212, 15, 302, 40};
        case kKindTab: return {303, 15, 395, 40};
        default: return {396, 15, 487, 40};
    }
}

std::vector<plat::Rect> CDeckEditorWnd::ToggleRects(int tab) {
    std::vector<plat::Rect> out;
    for (const Toggle& t : Toggles(tab)) out.push_back(t.rect);
    return out;
}

// Loads into a local object first. The first picture that fails ends the loading with a box and a
// log line, and m_sprites keeps its former value.
bool CDeckEditorWnd::LoadSprites() {
    auto s = std::make_unique<Sprites>();
    // Returns false itself, so that each check below can report and leave in one statement.
    auto fail = [](const char* what) {
        plat::messageBox(nullptr, what, kCaption, plat::mb::Ok | plat::mb::IconStop);
        QM_Misc::Log(what, 1);
        return false;
    };
    if (!s->background.LoadById(800, 600, 2400, false)) return fail("Unable to create background sprite");
    for (int i = 0; i < 8; ++i)
        if (!s->faces[static_cast<std::size_t>(i)].LoadById(82, 42, 40000 + i, false)) return fail("Unable to load face");
    if (!s->clear[0].LoadById(90, 44, 40010, false) || !s->clear[1].LoadById(90, 44, 40011, false))
        return fail("Unable to create clear button");
    if (!s->reverse[0].LoadById(90, 44, 40008, false) || !s->reverse[1].LoadById(90, 44, 40009, false))
        return fail("Unable to create reverse button");
    const std::pair<CSprite*, int> buttons[] = {{&s->load, 61212},       {&s->save, 61213},      {&s->newDeck, 61214},
                                                {&s->deleteDeck, 61219}, {&s->houseLarge, 61391}, {&s->houseSmall, 61392},
                                                {&s->help, 61217},       {&s->exit, 61211},      {&s->update, 61218}};
    for (const auto& [sprite, id] : buttons)
        if (!sprite->LoadById(121, 29, id, false)) return fail("Unable to create all button");
    if (!s->sortMark.LoadById(14, 14, 61216, false)) return fail("Unable to create Sort check");
    if (!s->leftArrow.LoadById(14, 14, 61394, false)) return fail("Unable to create left scroll arrow");
    if (!s->rightArrow.LoadById(14, 14, 61395, false)) return fail("Unable to create right scroll arrow");
    if (!s->thumb.LoadById(14, 14, 61393, false)) return fail("Unable to create slider");
    if (!s->cardBack.LoadById(112, 125, 61397, false)) return fail("Unable to create cardback");
    for (int i = 0; i < 6; ++i)
        if (!s->mana[static_cast<std::size_t>(i)].LoadById(12, 12, 61398 + i, false))
            return fail("Unable to create mana icon");
    for (int i = 0; i < 12; ++i)
        if (!s->banners[static_cast<std::size_t>(i)].LoadById(246, 51, 61379 + i, false))
            return fail("Unable to load HiHouse");
    // The pairs are appended in the order of Toggles, which is what lets onPaint use one index for
    // the rectangle, the flag and the picture.
    for (int tab = 0; tab < 4; ++tab) {
        for (const Toggle& t : Toggles(tab)) {
            std::array<std::unique_ptr<CSprite>, 2> pair{std::make_unique<CSprite>(), std::make_unique<CSprite>()};
            if (!pair[0]->LoadById(0, 0, t.normalId, false) || !pair[1]->LoadById(0, 0, t.offId, false))
                return fail("Unable to create mana sprites");
            s->toggles[static_cast<std::size_t>(tab)].push_back(std::move(pair));
        }
    }
    m_sprites = std::move(s);
    return true;
}

// Missing pictures make this fail, but a tool tip or the sound system that can't be set up does
// not. The pictures come first because the sliders need the width of the thumb.
bool CDeckEditorWnd::onCreate() {
    if (!LoadSprites()) return false;
    // At least 1, so that a picture without width doesn't give the sliders a thumb of size zero.
    const int thumb = std::max(1, m_sprites->thumb.GetWidth());
    // The upper limits given here to both sliders are only starting values. ShownCollection sets
    // the collection's from the filtered count, and onPaint the deck's from the number of
    // different cards.
    m_collectionSlider = CSpriteSlider(kCollectionSliderRect.left, kCollectionSliderRect.top,
                                       kCollectionSliderRect.right, kCollectionSliderRect.bottom, 0, 6, thumb);
    m_deckSlider = CSpriteSlider(kDeckSliderRect.left, kDeckSliderRect.top, kDeckSliderRect.right,
                                 kDeckSliderRect.bottom, 0, 3, thumb);
    for (int tab = 0; tab < 4; ++tab) {
        auto tip = std::make_unique<plat::ToolTip>();
        // A tip whose creation failed is still stored in the array, which is why later uses ask
        // exists() and not only for null.
        if (tip->create(*this)) {
            const std::vector<Toggle>& toggles = Toggles(tab);
            for (std::size_t i = 0; i < toggles.size(); ++i)
                tip->addTool(*this, kTabToolIds[tab] + static_cast<int>(i), toggles[i].rect, toggles[i].tip);
            // The tabs' toggles share the same strip of the window, so only the tip of the open
            // tab may be active.
            tip->activate(tab == m_tab);
        }
        m_tabTips[static_cast<std::size_t>(tab)] = std::move(tip);
    }
    // The editor runs on without sound.
    m_sound = std::make_unique<CSoundSystem>();
    if (!m_sound->Init(this)) QM_Misc::Log("Unable to initialize direct sound", 3);
    m_slotTip = std::make_unique<plat::ToolTip>();
    if (m_slotTip->create(*this)) {
        // The text is a placeholder until onPaint knows which card lies in the slot.
        for (int i = 0; i < kSlots; ++i) m_slotTip->addTool(*this, kSlotToolId + i, CollectionSlot(i), "Undefined");
        m_slotTip->activate(true);
    }
    LoadSpellHelp();
    return true;
}

// The sound system was initialised with this window, so it is released while the window is being
// destroyed and not later with the object.
void CDeckEditorWnd::onDestroy() { m_sound.reset(); }

// Passes the mouse event to the slot tip and to the tip of the open tab. The other three tips are
// inactive and get nothing.
void CDeckEditorWnd::RelayToTips(plat::MsgId id, plat::Point p) {
    if (m_slotTip && m_slotTip->exists()) m_slotTip->relayEvent(*this, id, p);
    auto& tip = m_tabTips[static_cast<std::size_t>(m_tab)];
    if (tip && tip->exists()) tip->relayEvent(*this, id, p);
}

// Changes the tab and the active tool tip together. Setting m_tab alone would leave the old tab's
// tips showing over the new toggles. The caller invalidates.
void CDeckEditorWnd::SelectTab(int tab) {
    m_tab = tab;
    for (int t = 0; t < 4; ++t) {
        auto& tip = m_tabTips[static_cast<std::size_t>(t)];
        if (tip && tip->exists()) tip->activate(t == tab);
    }
}

int CDeckEditorWnd::Box(const std::string& text, unsigned type) { return plat::messageBox(this, text, kCaption, type); }

// ---- the deck ----

bool CDeckEditorWnd::AddToDeck(int id, bool scroll) {
    // Only the deck is touched here. The caller must already have taken the copy from the
    // collection, and must give it back with UnuseCard when this returns false.
    m_modified = kCardsChanged;
    const bool added = m_list.Add(id);
    if (added && scroll) {
        // The slider's position is the first column shown. With four columns on screen, a card in
        // column 6 needs a position of at least 6 - 3 = 3 to be seen.
        const int column = m_list.GetRow(id) / kDeckRows;
        const int wanted = std::max(0, column - (kDeckColumns - 1));
        // The maximum dates from the last painting, before this card was added, so it is raised
        // first to let the position reach the new column.
        if (m_deckSlider.GetMaximum() < wanted) m_deckSlider.SetMaximum(wanted);
        if (m_deckSlider.GetPosition() < wanted) m_deckSlider.SetPosition(wanted);
        // Handles the opposite case, a card whose column lies left of the first one shown.
        if (m_deckSlider.GetPosition() > column) m_deckSlider.SetPosition(column);
    }
    return added;
}

// The copy stays counted as used in the collection. A drag relies on that until the drop, and a
// double click gives it back itself.
bool CDeckEditorWnd::RemoveFromDeck(int id) {
    m_modified = kCardsChanged;
    return m_list.Remove(id);
}

// Rebuilds the use counts from the deck alone. A card held from the collection is not in m_list
// and would lose its count, so held cards must be put back first.
void CDeckEditorWnd::CountDeckInCollection() {
    if (!m_collection) return;
    m_collection->ResetUsed();
    for (int i = 0; i < m_list.GetCount(); ++i) m_collection->UseCard(m_list.GetAt(i));
}

// Empties the deck and frees its cards in the collection. m_houseChosen and m_lastChosen are left
// as they are; NewDeck clears the first itself.
void CDeckEditorWnd::ResetDeck() {
    m_list.Init();
    if (m_collection) m_collection->ResetUsed();
    m_fileName.clear();
    m_modified = kUnchanged;
    if (m_deck) m_deck->SetHouse(0);
    m_deckSlider.SetPosition(0);
}

// Picks a house from the two mana kinds with the highest totals. Order 10, Clarity 7 and Strife 2
// give a = 0 and b = 2, so house 3. Returns 0 when the player has already chosen a valid house;
// SaveDeck then keeps that one.
int CDeckEditorWnd::SuggestHouse() const {
    if (m_houseChosen && m_deck && IsHouse(m_deck->GetHouse())) return 0;
    constexpr int kinds[6] = {MANA_ORDER, MANA_STRIFE, MANA_CLARITY, MANA_MYSTERY, MANA_WILL, MANA_WORLD};
    int totals[6];
    for (int i = 0; i < 6; ++i) totals[i] = m_list.TotalOfPower(kinds[i]);
    // The strict comparison here and in the search for b lets the earlier kind win a tie.
    int a = 0;
    for (int i = 1; i < 6; ++i)
        if (totals[i] > totals[a]) a = i;
    int b = -1;
    for (int i = 0; i < 6; ++i)
        if (i != a && (b < 0 || totals[i] > totals[b])) b = i;
    // A deck of a single kind is paired with World. Strife alone gives kPairs[1][5] = 7, and an
    // empty deck gives kPairs[0][5] = 4. World alone leaves a and b both at 5, which is why the
    // table has an entry at [5][5].
    if (totals[b] == 0) b = 5;
    // The table is filled only on and above its diagonal, so the smaller index must come first.
    if (a > b) std::swap(a, b);
    // Kinds: Order 0, Strife 1, Clarity 2, Mystery 3, Will 4, World 5; 0 marks no pair.
    static constexpr int kPairs[6][6] = {
        {0, 0, 3, 5, 1, 4}, {0, 0, 11, 9, 10, 7}, {0, 0, 0, 0, 12, 2},
        {0, 0, 0, 0, 8, 6}, {0, 0, 0, 0, 0, 12},  {0, 0, 0, 0, 0, 4},
    };
    if (kPairs[a][b] != 0) return kPairs[a][b];
    // Order with Strife, Clarity with Mystery: the greater kind (on a tie the later) with World.
    const int greater = totals[a] > totals[b] ? a : b;
    // Column 5 is World. Clarity 6 against Mystery 6 is a tie, so the later kind, Mystery, counts
    // and kPairs[3][5] = 6 is returned.
    return kPairs[greater][5];
}

// Walks the same list and cells as onPaint, so the card found is the one seen at that point.
// Returns kNoCard between or below the cards.
int CDeckEditorWnd::DeckCardAt(plat::Point p, bool rememberGrab) {
    const std::vector<int> shown = ShownDeck();
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const int column = static_cast<int>(i) / kDeckRows;
        const int row = static_cast<int>(i) % kDeckRows;
        plat::Rect cell = DeckCell(column, row);
        // Nothing covers the last card shown, so it can be clicked over its whole height and not
        // just its top strip.
        if (i + 1 == shown.size()) cell.bottom = cell.top + 123;
        if (!cell.contains(p)) continue;
        // The distance from the mouse to the card's corner, usually negative. With the cell at x =
        // 146 and the mouse at 150 it is -4, and adding it to later mouse positions keeps the card
        // from jumping under the pointer.
        if (rememberGrab) m_grab = {cell.left - p.x, cell.top - p.y};
        return shown[i];
    }
    return kNoCard;
}

// Gives one id for each different card in the visible columns, in the order of m_list.
std::vector<int> CDeckEditorWnd::ShownDeck() const {
    std::vector<int> distinct;
    for (int i = 0; i < m_list.GetCount(); ++i) {
        const int id = m_list.GetAt(i);
        // Compares with the last id kept only, so copies merge only if they stand next to each
        // other in m_list.
        if (!distinct.empty() && distinct.back() == id) continue;
        if (m_collection && !m_collection->FindEntry(id)) continue;
        distinct.push_back(id);
    }
    // The slider counts whole columns, so each step skips kDeckRows different cards.
    const std::size_t skip = static_cast<std::size_t>(m_deckSlider.GetPosition()) * kDeckRows;
    std::vector<int> out;
    for (std::size_t i = skip; i < distinct.size() && out.size() < kDeckRows * kDeckColumns; ++i)
        out.push_back(distinct[i]);
    return out;
}

// More than a query: it applies the filters again and sets the slider's limit. With 10 filtered
// cards and 7 slots the limit is 3, so the last page is still full.
std::vector<int> CDeckEditorWnd::ShownCollection() {
    std::vector<int> out;
    if (!m_collection) return out;
    m_collection->CalculateFilters(m_mana, m_houses, m_kinds, m_costs);
    const int count = m_collection->GetFilteredCount();
    m_collectionSlider.SetMaximum(count > kSlots ? count - kSlots : 0);
    for (int i = 0; i < kSlots; ++i) {
        CCollectionEntry* e = m_collection->GetFiltered(m_collectionSlider.GetPosition() + i);
        if (!e) break;
        out.push_back(e->cardId);
    }
    return out;
}

// Filters again before looking up, so that the slot number is read against the present flags and
// slider position. Null means that no card lies in the slot. The entry belongs to the collection.
CCollectionEntry* CDeckEditorWnd::SlotEntry(int slot) {
    if (!m_collection || slot < 0) return nullptr;
    m_collection->CalculateFilters(m_mana, m_houses, m_kinds, m_costs);
    return m_collection->GetFiltered(m_collectionSlider.GetPosition() + slot);
}

int CDeckEditorWnd::SlotAt(plat::Point p) const {
    for (int i = 0; i < kSlots; ++i)
        if (CollectionSlot(i).contains(p)) return i;
    return -1;
}

// An empty path stands for a player who has no deck folder.
fs::path CDeckEditorWnd::DeckFolderPath() const {
    return PlayerDeckFolder(m_player).value_or(fs::path());
}

// ---- saving and loading ----

bool CDeckEditorWnd::SaveOrDiscard() {
    // True means that the caller may go on and replace or leave the deck. Cancel and a save that
    // did not happen both give false. No leaves m_modified set, so if the deck chooser is then
    // given up, the deck still counts as unsaved.
    if (m_modified == kUnchanged) return true;
    switch (Box(kSaveQuestion, plat::mb::YesNoCancel)) {
        case plat::id::Yes: return SaveDeck();
        case plat::id::No: return true;
        default: return false;
    }
}

// True also when there is nothing to write: an unchanged or empty deck gives no file and no
// message. False means that the player gave up or that the write failed, and the deck remains
// marked as changed.
bool CDeckEditorWnd::SaveDeck() {
    // A held deck card is missing from m_list, so without this it would be left out of the file.
    PutBackHeldCard();
    if (m_modified == kUnchanged) return true;
    if (m_list.GetCount() == 0) return true;
    CDeck deck = *m_deck;  // the editor's deck changes only once the file is written
    m_list.ToDeck(deck);
    // Passed to the deck's size check for its questions. A box with just an OK button yields false
    // here, since its answer is not Yes.
    const auto ask = [this](const std::string& text, bool yesNo) {
        return Box(text, yesNo ? plat::mb::YesNo : plat::mb::Ok) == plat::id::Yes;
    };
    if (!deck.CheckMinimumSize(false, ask)) return false;

    const fs::path folder = DeckFolderPath();
    if (!MakeDeckFolder(folder)) return false;

    const bool hadHouse = m_houseChosen;
    // A saved deck with only a new name or house skips the dialog, because the player has just
    // answered it in ChooseHouse.
    bool askHouse = !m_houseChosen || m_modified == kCardsChanged || m_fileName.empty();
    fs::path path;
    // Runs until the name gives a usable path that is either free or may be replaced. A bad name
    // or a refused replacement turns askHouse on, so the next round lets the player change the
    // name instead of repeating the same question.
    for (;;) {
        if (askHouse) {
            // Zero means that a house has been chosen already, and the dialog then opens with the
            // deck's own.
            const int suggested = SuggestHouse();
            CDeckHouseDlg dlg(deck.GetName(), suggested ? suggested : deck.GetHouse(), this);
            if (dlg.DoModal() != plat::id::Ok) {
                m_houseChosen = hadHouse;
                return false;
            }
            deck.SetHouse(dlg.GetHouse());
            deck.SetName(dlg.GetName());
        }
        const auto p = DeckFilePath(folder, deck.GetName());
        if (!p) {
            askHouse = true;
            continue;
        }
        path = *p;
        std::error_code ec;
        // With an error code this call doesn't throw. If the check itself fails, the file counts
        // as absent and any real trouble shows up in the write below.
        if (!fs::exists(path, ec)) break;
        if (Box(kReplaceQuestion, plat::mb::YesNo) == plat::id::Yes) break;
        askHouse = true;
    }

    // On failure the function leaves before any member changes, so the player can simply save
    // again.
    try {
        deck.SaveToFile(path);
    } catch (const CFileException& e) {
        QM_Misc::Log(std::string("Error writing deck file ") + path.string() + ": " + e.what(), 2);
        Box(kWriteError + std::string(e.what()), plat::mb::Ok);
        return false;
    }
    *m_deck = deck;
    m_houseChosen = true;
    m_savedOnce = true;
    m_modified = kUnchanged;
    m_fileName = path.string();
    // An update of the collection takes the saved deck up again.
    m_lastChosen = m_fileName;
    invalidate();
    Box(kSavedText, plat::mb::Ok);
    return true;
}

// Lets the player pick a deck file and takes it over. Asking about unsaved changes is the caller's
// part, as the Load button does with SaveOrDiscard.
bool CDeckEditorWnd::LoadDeck() {
    if (!m_collection) return false;
    PutBackHeldCard();
    // The chooser reads into a deck of its own: a deck refused, unreadable or given up
    // leaves the editor's deck alone.
    CDeck chosen;
    std::string file;
    // Needed because the second LoadDeck judges only the deck it is handed. If the chooser already
    // left cards out, that function drops nothing more and marks the deck as unchanged.
    bool cardsDropped = false;
    CChooseDeckDlg chooser(chosen, *m_collection, &file, true, this);
    // The function captures local variables by reference, which is sound because the chooser is
    // run and finished within this method.
    chooser.SetMissingCardsOffer([&](const CCardList& missing, bool editing) {
        cardsDropped = OfferMissingCardsDialog(missing, editing, &chooser);
        return cardsDropped;
    });
    if (chooser.DoModal() != plat::id::Ok || !LoadDeck(chosen, file)) {
        // The chooser's check counted the decks it was offered, not the one on screen.
        CountDeckInCollection();
        invalidate();
        return false;
    }
    // Cards left out of the file's deck: the deck on screen differs from its file.
    if (cardsDropped) m_modified = kCardsChanged;
    return true;
}

// Works in two halves: first it sorts the cards into kept and missing and asks about the missing
// ones, then it replaces the deck. A false return comes from the first half, where nothing has
// changed yet.
bool CDeckEditorWnd::LoadDeck(const CDeck& source, const fs::path& file) {
    // Checked against what is owned, not against the use counts of the deck on screen,
    // which stays as it is until the new one is taken.
    std::map<int, int> owned;
    // Without a collection the loop doesn't run, so nothing counts as owned and each card of the
    // deck is missing.
    for (int i = 0; m_collection && i < m_collection->GetEntryCount(); ++i) {
        const CCollectionEntry* e = m_collection->GetEntry(i);
        owned[e->cardId] += e->owned;
    }
    std::map<int, int> taken;
    std::vector<int> kept;
    CCardList missing;
    bool dropped = false;
    for (int id : source.GetCardIds()) {
        int& n = taken[id];
        // A copy is kept while the player owns one more, the copy limit allows it and the deck has
        // room. With two owned and three in the file, the first two are kept and the third goes to
        // missing.
        if (n < owned[id] && n < CCardList::kMaxCopies && static_cast<int>(kept.size()) < CCardList::kSlots) {
            ++n;
            kept.push_back(id);
        } else {
            missing.Add(id);
            dropped = true;
        }
    }
    // The missing-cards dialog in its editing form: edit the deck without them, or not.
    if (dropped && !OfferMissingCardsDialog(missing, true, this)) return false;
    // From here on the old deck is gone.
    m_list.Init();
    for (int id : kept) m_list.Add(id);
    CountDeckInCollection();
    *m_deck = source;
    // The assignment before this brings name, house and the file's cards; this overwrites the
    // cards with those kept.
    m_list.ToDeck(*m_deck);
    m_fileName = file.string();
    m_lastChosen = m_fileName;
    // A deck that lost cards no longer matches its file and must be offered for saving.
    m_modified = dropped ? kCardsChanged : kUnchanged;
    // The house in a loaded deck counts as the player's choice, so a valid one is not replaced by
    // a suggestion.
    m_houseChosen = true;
    m_deckSlider.SetPosition(0);
    invalidate();
    return true;
}

// The question about unsaved changes comes before anything is cleared, so Cancel leaves the deck
// as it was.
void CDeckEditorWnd::NewDeck() {
    PutBackHeldCard();
    if (!SaveOrDiscard()) return;
    m_houseChosen = false;
    ResetDeck();
    // Nothing is under the mouse of a deck that is not there any more.
    m_description.clear();
    m_describedSlot = -1;
    invalidate();
}

void CDeckEditorWnd::DeleteDeck() {
    CDeleteDeckDlg dlg(DeckFolderPath(), true, this);
    if (dlg.DoModal() != plat::id::Ok) return;
    // The deck on screen stays; once its file is gone it counts as unsaved.
    const std::string deleted = dlg.GetDeleted().string();
    if (!deleted.empty() && deleted == m_fileName) {
        m_fileName.clear();
        // An empty deck is left unmarked, since there would be nothing to save.
        if (m_list.GetCount() > 0) m_modified = kCardsChanged;
    }
    // Otherwise the next update of the collection would take up a deck whose file has been
    // deleted.
    if (deleted == m_lastChosen) m_lastChosen.clear();
    invalidate();
}

void CDeckEditorWnd::ChooseHouse() {
    // Kept for two uses: to undo the suggestion on Cancel, and to tell below whether the house
    // really changed.
    const int openHouse = m_deck->GetHouse();
    if (!m_houseChosen) m_deck->SetHouse(SuggestHouse());
    CDeckHouseDlg dlg(m_deck->GetName(), m_deck->GetHouse(), this);
    if (dlg.DoModal() != plat::id::Ok) {
        m_deck->SetHouse(openHouse);
        invalidate();
        return;
    }
    m_houseChosen = true;
    // Compares with the house from before the dialog, because m_deck may already hold the
    // suggestion. An accepted suggestion would otherwise not count as a change.
    if (dlg.GetHouse() != openHouse || dlg.GetName() != m_deck->GetName()) {
        m_deck->SetHouse(dlg.GetHouse());
        m_deck->SetName(dlg.GetName());
        m_fileName = dlg.GetName();
        // kCardsChanged is not overwritten, since it makes SaveDeck ask for the house again and
        // the weaker mark would lose that.
        if (m_modified == kUnchanged) m_modified = kNameOrHouseChanged;
    }
    invalidate();
}

// Reloads the collection and then takes the last loaded or saved deck up again, checked against
// the new numbers of cards. Unsaved changes are lost, hence the question at the start.
void CDeckEditorWnd::UpdateCollection() {
    if (m_modified != kUnchanged && Box(kUpdateQuestion, plat::mb::YesNo) != plat::id::Yes) return;
    // A copy, because ResetDeck and the loading below both write to *m_deck.
    const CDeck last = *m_deck;  // the deck as last loaded or saved
    const std::string lastFile = m_lastChosen;
    ResetDeck();
    // A failed reload is only reported; the deck is still taken up again with the collection as it
    // stands.
    if (m_reload && !m_reload()) Box("Unable to update your collection.", plat::mb::Ok);
    m_collectionSlider.SetPosition(0);
    // Choosing another deck over the cards no longer owned opens the deck chooser.
    if (!lastFile.empty() && !LoadDeck(last, lastFile)) LoadDeck();
    invalidate();
}

// Only posts the quit message, so the window still exists when this returns. False means that the
// player cancelled or the save did not succeed, and the editor runs on.
bool CDeckEditorWnd::Exit(int exitCode) {
    // A card held in a drag belongs to the deck that is saved.
    PutBackHeldCard();
    if (!SaveOrDiscard()) return false;
    plat::postQuitMessage(exitCode);
    return true;
}

void CDeckEditorWnd::OnEscape() {
    // Escape while a card is held only puts the card back where it came from.
    if (m_dragFromDeck != kNoCard || m_dragFromCollection != kNoCard) {
        PutBackHeldCard();
        invalidate();
        return;
    }
    // The same number as kEscapeExitCode in the application's header, which tells this way out
    // from the 0 of the Exit button and the close box.
    Exit(18);
}

// Doesn't destroy the window itself, so answering Cancel to the save question keeps it open.
void CDeckEditorWnd::onClose() { Exit(0); }

// ---- the mouse ----

void CDeckEditorWnd::PutBackHeldCard() {
    // The two cases differ because a card from the deck is still counted as used and only returns
    // to the list, while one from the collection must have its count undone. Both marks are
    // cleared, so a second call does nothing.
    if (m_dragFromDeck != kNoCard) m_list.Add(m_dragFromDeck);
    if (m_dragFromCollection != kNoCard && m_collection) m_collection->UnuseCard(m_dragFromCollection);
    m_dragFromDeck = kNoCard;
    m_dragFromCollection = kNoCard;
}

// The filtered list may now be shorter and in other places, so it is shown from its start, and the
// next mouse move describes the card under the pointer anew.
void CDeckEditorWnd::SetFiltersChanged() {
    m_collectionSlider.SetPosition(0);
    m_describedSlot = -1;
}

// Tests the areas one after another and returns at the first that contains the point, so the order
// decides where areas overlap. Cards come before controls.
void CDeckEditorWnd::onLButtonDown(plat::Point p, unsigned) {
    RelayToTips(plat::msg::LButtonDown, p);
    if (kExitButton.contains(p)) {
        m_pressed = Pressed::Exit;
        invalidate();
        Exit(0);
        m_pressed = Pressed::None;
        invalidate();
        return;
    }
    // A card can still be held if the release of an earlier press never arrived. Starting a new
    // drag over it would lose the card.
    PutBackHeldCard();

    const int slot = SlotAt(p);
    if (slot >= 0) {
        CCollectionEntry* e = SlotEntry(slot);
        // The copy is taken at the press, not at the drop, so the collection already counts it
        // while it is dragged. If none can be taken, no drag starts.
        if (e && m_collection->UseEntry(e)) {
            m_dragFromCollection = e->cardId;
            const plat::Rect r = CollectionSlot(slot);
            m_grab = {r.left - p.x, r.top - p.y};
            m_dragPos = {p.x + m_grab.x, p.y + m_grab.y};
            invalidate();
        }
        return;
    }
    if (InDeckCards(p)) {
        // Also stores the grab offset, which the drag position below depends on.
        const int id = DeckCardAt(p, true);
        if (id != kNoCard) {
            RemoveFromDeck(id);
            m_dragFromDeck = id;
            m_dragPos = {p.x + m_grab.x, p.y + m_grab.y};
        } else {
            // A press beside the cards puts the list in order again.
            m_list.Resort();
        }
        invalidate();
        return;
    }
    for (const Heading& h : kHeadings)
        if (h.rect.contains(p)) {
            m_list.Sort(h.order);
            invalidate();
            return;
        }
    for (int tab = 0; tab < 4; ++tab)
        if (TabRect(tab).contains(p)) {
            SelectTab(tab);
            invalidate();
            return;
        }
    if (kCollectionSliderRect.contains(p)) {
        // A press on the thumb starts a drag that onMouseMove carries on; a press beside it moves
        // the slider towards the pointer at once.
        if (m_collectionSlider.IsOnThumb(p.x))
            m_trackCollection = true;
        else
            m_collectionSlider.PageTo(p.x);
        invalidate();
        return;
    }
    if (kDeckSliderRect.contains(p)) {
        if (m_deckSlider.IsOnThumb(p.x))
            m_trackDeck = true;
        else
            m_deckSlider.PageTo(p.x);
        invalidate();
        return;
    }
    const std::pair<plat::Rect, Pressed> arrows[] = {{kCollectionLeft, Pressed::CollectionLeft},
                                                     {kCollectionRight, Pressed::CollectionRight},
                                                     {kDeckLeft, Pressed::DeckLeft},
                                                     {kDeckRight, Pressed::DeckRight}};
    for (const auto& [rect, which] : arrows) {
        if (!rect.contains(p)) continue;
        m_pressed = which;
        if (which == Pressed::CollectionLeft) m_collectionSlider.Step(-1);
        if (which == Pressed::CollectionRight) m_collectionSlider.Step(1);
        if (which == Pressed::DeckLeft) m_deckSlider.Step(-1);
        if (which == Pressed::DeckRight) m_deckSlider.Step(1);
        invalidate();
        return;
    }
    if (kClearButton.contains(p)) {
        m_pressed = Pressed::Clear;
        // Clear switches on the filters of all four tabs, whereas Reverse below flips only those
        // of the open tab.
        m_mana.fill(true);
        m_houses.fill(true);
        m_kinds.fill(true);
        m_costs.fill(true);
        SetFiltersChanged();
        invalidate();
        return;
    }
    // The four flag arrays differ in size, so the first element and the count are returned
    // together for one loop to serve them all.
    const auto flagsOf = [this](int tab) -> std::pair<bool*, std::size_t> {
        switch (tab) {
            case kManaTab: return {m_mana.data(), m_mana.size()};
            case kHouseTab: return {m_houses.data(), m_houses.size()};
            case kKindTab: return {m_kinds.data(), m_kinds.size()};
            default: return {m_costs.data(), m_costs.size()};
        }
    };
    if (kReverseButton.contains(p)) {
        m_pressed = Pressed::Reverse;
        auto [flags, n] = flagsOf(m_tab);
        for (std::size_t i = 0; i < n; ++i) flags[i] = !flags[i];
        SetFiltersChanged();
        invalidate();
        return;
    }
    const std::vector<Toggle>& toggles = Toggles(m_tab);
    for (std::size_t i = 0; i < toggles.size(); ++i) {
        if (!toggles[i].rect.contains(p)) continue;
        auto [flags, n] = flagsOf(m_tab);
        if (i < n) flags[i] = !flags[i];
        SetFiltersChanged();
        invalidate();
        return;
    }
    // The buttons that open dialogs are drawn pressed while they run.
    const auto press = [this](Pressed which, const std::function<void()>& action) {
        // Set before the action so that the dialog's own message loop can paint the button
        // pressed, and cleared afterwards because the dialog may receive the release of the
        // button.
        m_pressed = which;
        invalidate();
        action();
        m_pressed = Pressed::None;
        invalidate();
    };
    if (kLoadButton.contains(p)) return press(Pressed::Load, [this] {
        if (SaveOrDiscard()) LoadDeck();
    });
    if (kSaveButton.contains(p)) return press(Pressed::Save, [this] { SaveDeck(); });
    if (kDeleteButton.contains(p)) return press(Pressed::Delete, [this] { DeleteDeck(); });
    if (kNewButton.contains(p)) return press(Pressed::New, [this] { NewDeck(); });
    if (HouseButtonRect().contains(p)) return press(Pressed::House, [this] { ChooseHouse(); });
    if (kHelpButton.contains(p)) return press(Pressed::Help, [this] {
        QM_Misc::OpenHelpPageOrSay("HelpCardwright", true, this, "The help page could not be opened.");
    });
    if (kUpdateButton.contains(p)) return press(Pressed::Update, [this] { UpdateCollection(); });
}

// Ends a drag. Each mark is cleared before the card is placed, and a card that can't be placed
// goes back to its source, so none is lost or doubled.
void CDeckEditorWnd::onLButtonUp(plat::Point p, unsigned) {
    RelayToTips(plat::msg::LButtonUp, p);
    if (m_dragFromCollection != kNoCard) {
        const int id = m_dragFromCollection;
        m_dragFromCollection = kNoCard;
        // The use count stays only if the card was dropped on the deck and accepted. A drop
        // elsewhere skips AddToDeck altogether.
        if (!kDeckArea.contains(p) || !AddToDeck(id, false)) m_collection->UnuseCard(id);
    }
    if (m_dragFromDeck != kNoCard) {
        const int id = m_dragFromDeck;
        m_dragFromDeck = kNoCard;
        // Outside the collection's area UnuseCard isn't called and the card returns to the deck.
        // Over it, the card leaves the deck only if the collection takes the copy back.
        if (!kCollectionArea.contains(p) || !m_collection->UnuseCard(id)) m_list.Add(id);
    }
    m_trackCollection = false;
    m_trackDeck = false;
    m_pressed = Pressed::None;
    invalidate();
}

// Moves a card between collection and deck without a drag. The first click has already run as an
// ordinary press and release.
void CDeckEditorWnd::onLButtonDblClk(plat::Point p, unsigned) {
    PutBackHeldCard();
    const int slot = SlotAt(p);
    if (slot >= 0) {
        CCollectionEntry* e = SlotEntry(slot);
        // Only a copy the collection gave goes into the deck.
        if (e && m_collection->UseEntry(e)) {
            const int id = e->cardId;
            // A full deck or too many copies may refuse the card, and the copy taken above must
            // then be returned.
            if (!AddToDeck(id, true)) m_collection->UnuseCard(id);
        }
        invalidate();
        return;
    }
    if (InDeckCards(p)) {
        const int id = DeckCardAt(p, false);
        // The copy is given back only if the deck really held it; otherwise the use count would
        // drop too far.
        if (id != kNoCard && RemoveFromDeck(id)) m_collection->UnuseCard(id);
        invalidate();
        return;
    }
    if (kCollectionSliderRect.contains(p)) {
        if (!m_collectionSlider.IsOnThumb(p.x)) {
            m_collectionSlider.PageTo(p.x);
            m_collectionSlider.PageTo(p.x);
        }
        invalidate();
        return;
    }
    if (kCollectionLeft.contains(p) || kCollectionRight.contains(p)) {
        m_pressed = kCollectionLeft.contains(p) ? Pressed::CollectionLeft : Pressed::CollectionRight;
        m_collectionSlider.Step(kCollectionLeft.contains(p) ? -1 : 1);
        invalidate();
        return;
    }
    // The deck slider and arrows act on single clicks only; the rest as a press.
    if (OnDeckScroller(p)) return;
    // Without this the second of two quick clicks would be lost. A filter clicked twice in quick
    // succession flips twice and ends as it began.
    onLButtonDown(p, 0);
}

// The help object is made and gone within this call, so its constructor does all the showing. A
// card without a help entry opens nothing.
void CDeckEditorWnd::ShowCardHelp(int id) {
    const CSpellHelpEntry* info = GetSpellHelp(id);
    if (!info) return;
    CSpellCardHelp help(*info, this);
}

void CDeckEditorWnd::onRButtonDown(plat::Point p, unsigned) {
    RelayToTips(plat::msg::RButtonDown, p);
    const int slot = SlotAt(p);
    if (slot >= 0) {
        if (CCollectionEntry* e = SlotEntry(slot)) ShowCardHelp(e->cardId);
        return;
    }
    if (kDeckArea.contains(p)) {
        const int id = DeckCardAt(p, false);
        if (id != kNoCard) ShowCardHelp(id);
    }
}

// Three parts, one below the other: name, cost and help text. A card without a help entry leaves
// the former description standing.
void CDeckEditorWnd::Describe(int id) {
    const CSpellHelpEntry* info = GetSpellHelp(id);
    if (!info) return;
    m_description = info->name + "\r\n" + GetCostText(GetSpellCost(id)) + "\r\n" + GetSpellHelpText(id);
}

void CDeckEditorWnd::onMouseMove(plat::Point p, unsigned) {
    RelayToTips(plat::msg::MouseMove, p);
    plat::setCursor(plat::standardCursor(plat::Cursor::Shape::Arrow));
    bool changed = false;
    if (m_dragFromCollection != kNoCard || m_dragFromDeck != kNoCard) {
        m_dragPos = {p.x + m_grab.x, p.y + m_grab.y};
        changed = true;
    }
    const int slot = SlotAt(p);
    // A slot is described once when the pointer enters it, which avoids filtering and repainting
    // at each move within the same slot.
    if (slot >= 0 && slot != m_describedSlot) {
        if (CCollectionEntry* e = SlotEntry(slot)) {
            Describe(e->cardId);
            changed = true;
        }
    } else if (slot < 0 && kDeckArea.contains(p)) {
        const int id = DeckCardAt(p, false);
        if (id != kNoCard) {
            Describe(id);
            changed = true;
        }
    }
    // Becomes -1 outside the slots, so that coming back to the same slot describes its card again.
    m_describedSlot = slot;
    for (auto [slider, tracking] : {std::pair{&m_collectionSlider, &m_trackCollection},
                                    std::pair{&m_deckSlider, &m_trackDeck}}) {
        if (!*tracking) continue;
        // Once the pointer strays too far from the slider the drag ends for good, and coming back
        // doesn't resume it without a new press.
        if (slider->IsNear(p.x, p.y))
            slider->TrackTo(p.x);
        else
            *tracking = false;
        changed = true;
    }
    if (changed) invalidate();
}

// ---- painting ----

bool CDeckEditorWnd::onEraseBackground(plat::Dc&) { return true; }

// Stacks the icons downwards, 12 pixels apart, without a gap between kinds: two of the first and
// one of the third stand at y, y + 12 and y + 24. At most ten of each kind are drawn.
void CDeckEditorWnd::DrawManaIcons(plat::Dc& dc, int id, int x, int y) {
    const CSpellCost cost = GetSpellCost(id);
    for (int field = 0; field < 6; ++field) {
        const CSprite& icon = m_sprites->mana[static_cast<std::size_t>(field)];
        for (int n = 0; n < cost.GetPower(kFieldKinds[field]) && n < 10; ++n) {
            icon.Draw(dc, x, y, plat::Rop::SrcCopy);
            y += 12;
        }
    }
}

// Tries the fonts from large to small and returns the first in which the name fits. If none does,
// the smallest is used and DrawName ends the text with dots.
const plat::Font& CDeckEditorWnd::NameFont(const std::string& name, int width) const {
    for (const plat::Font* font : {&m_nameFont, &m_narrowNameFont, &m_smallNameFont})
        if (plat::textExtent(*font, name).cx <= width) return *font;
    return m_smallNameFont;
}

void CDeckEditorWnd::DrawName(plat::Dc& dc, const std::string& name, const plat::Rect& box) const {
    // A long name takes a smaller letter rather than losing its first letters.
    dc.setFont(&NameFont(name, box.width()));
    plat::drawText(dc, name, box, plat::DT_RIGHT | plat::DT_SINGLELINE | plat::DT_NOPREFIX | plat::DT_END_ELLIPSIS);
    // The ordinary name font is set again, so that text drawn next doesn't inherit a narrow or
    // small one.
    dc.setFont(&m_nameFont);
}

// For the collection x and y are the slot's corner and the card is placed around it; otherwise
// they are the card's own corner. A dragged card uses the second form wherever it comes from.
void CDeckEditorWnd::DrawCard(plat::Dc& dc, int id, int x, int y, bool collection) {
    const CSpellHelpEntry* info = GetSpellHelp(id);
    CCollectionEntry* entry = m_collection ? m_collection->FindEntry(id) : nullptr;
    // A card without a help entry shows its id number as its name.
    const std::string name = info ? info->name : std::to_string(id);
    dc.setFont(&m_nameFont);
    dc.setTextColor(plat::rgb(250, 250, 200));
    if (collection) {
        // x, y: the slot's corner.
        if (entry && entry->picture) {
            m_sprites->cardBack.Draw(dc, x + 6, y - 15, plat::Rop::SrcCopy);
            DrawManaIcons(dc, id, x + 6, y - 5);
            entry->picture->Draw(dc, x + 18, y, plat::Rop::SrcCopy);
            DrawName(dc, name, plat::Rect{x + 18, y - 15, x + 18 + kCollectionNameWidth, y + 20});
        } else {
            // Without a picture a collection card is just its name, wrapped within the slot.
            plat::drawText(dc, name, plat::Rect{x, y, x + 88, y + 123},
                           plat::DT_CENTER | plat::DT_WORDBREAK | plat::DT_NOPREFIX);
        }
        return;
    }
    m_sprites->cardBack.Draw(dc, x, y, plat::Rop::SrcCopy);
    DrawManaIcons(dc, id, x, y + 10);
    if (entry && entry->picture) entry->picture->Draw(dc, x + 12, y + 12, plat::Rop::SrcCopy);
    DrawName(dc, name, plat::Rect{x, y, x + kDeckNameWidth, y + 20});
}

// Draws from back to front: the background, then the controls and cards, and the dragged card last
// so that it lies on top. It also sets slider limits and slot tips, since the visible cards are
// worked out here.
void CDeckEditorWnd::onPaint(plat::Dc& dc) {
    if (!m_sprites) {
        dc.fillRect(clientRect(), plat::rgb(0, 0, 0));
        return;
    }
    Sprites& s = *m_sprites;
    dc.setBkMode(plat::BkMode::Transparent);
    s.background.Draw(dc, 0, 0, plat::Rop::SrcCopy);
    s.thumb.Draw(dc, m_collectionSlider.ThumbLeft(), m_collectionSlider.Top() + 2, plat::Rop::SrcCopy);
    s.thumb.Draw(dc, m_deckSlider.ThumbLeft(), m_deckSlider.Top() + 2, plat::Rop::SrcCopy);
    if (m_houseChosen && m_deck && IsHouse(m_deck->GetHouse())) {
        // Houses count from 1 and the banners from 0, hence the subtraction; IsHouse guards the
        // index.
        s.banners[static_cast<std::size_t>(m_deck->GetHouse() - 1)].Draw(dc, 547, 258, plat::Rop::SrcCopy);
    }
    const std::pair<Pressed, std::pair<const CSprite*, plat::Rect>> pressedPictures[] = {
        {Pressed::CollectionLeft, {&s.leftArrow, kCollectionLeft}}, {Pressed::CollectionRight, {&s.rightArrow, kCollectionRight}},
        {Pressed::DeckLeft, {&s.leftArrow, kDeckLeft}},             {Pressed::DeckRight, {&s.rightArrow, kDeckRight}},
        {Pressed::New, {&s.newDeck, kNewButton}},                   {Pressed::Load, {&s.load, kLoadButton}},
        {Pressed::Save, {&s.save, kSaveButton}},                    {Pressed::Delete, {&s.deleteDeck, kDeleteButton}},
        {Pressed::Help, {&s.help, kHelpButton}},                    {Pressed::Exit, {&s.exit, kExitButton}},
        {Pressed::Update, {&s.update, kUpdateButton}},
        {Pressed::House, {m_houseChosen ? &s.houseSmall : &s.houseLarge, HouseButtonRect()}}};
    // m_pressed holds one value, so at most one of these pictures is drawn over the background.
    for (const auto& [which, picture] : pressedPictures)
        if (m_pressed == which) picture.first->Draw(dc, picture.second.left, picture.second.top, plat::Rop::SrcCopy);

    // Filters.
    static constexpr int kFaceOfTab[4] = {0, 2, 4, 6};
    s.faces[static_cast<std::size_t>(kFaceOfTab[m_tab])].Draw(dc, 120, 0, plat::Rop::SrcCopy);
    s.clear[m_pressed == Pressed::Clear ? 1 : 0].Draw(dc, kClearButton.left, kClearButton.top, plat::Rop::SrcCopy);
    s.reverse[m_pressed == Pressed::Reverse ? 1 : 0].Draw(dc, kReverseButton.left, kReverseButton.top,
                                                         plat::Rop::SrcCopy);
    const bool* flags = m_tab == kManaTab    ? m_mana.data()
                        : m_tab == kHouseTab ? m_houses.data()
                        : m_tab == kKindTab  ? m_kinds.data()
                                             : m_costs.data();
    const std::vector<Toggle>& toggles = Toggles(m_tab);
    for (std::size_t i = 0; i < toggles.size(); ++i) {
        const auto& pair = s.toggles[static_cast<std::size_t>(m_tab)][i];
        // A flag that is on selects picture 0, the normal one; off selects picture 1.
        pair[flags[i] ? 0 : 1]->Draw(dc, toggles[i].rect.left, toggles[i].rect.top, plat::Rop::SrcCopy);
    }

    // The collection.
    const std::vector<int> shown = ShownCollection();
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const plat::Rect slot = CollectionSlot(static_cast<int>(i));
        DrawCard(dc, shown[i], slot.left, slot.top, true);
        const CCollectionEntry* e = m_collection->FindEntry(shown[i]);
        const CSpellHelpEntry* info = GetSpellHelp(shown[i]);
        // The slot's tip is renewed here because filters and scrolling change the card behind a
        // fixed tool id.
        if (m_slotTip && m_slotTip->exists() && e && info)
            m_slotTip->updateTipText(*this, kSlotToolId + static_cast<int>(i),
                                     info->name + " (" + std::to_string(e->owned) + " cards)");
    }

    // The deck.
    const std::vector<int> deck = ShownDeck();
    // The drawing order matters: each card covers the one above it except for its top strip, which
    // is the part DeckCell makes clickable.
    for (std::size_t i = 0; i < deck.size(); ++i) {
        const plat::Rect cell = DeckCell(static_cast<int>(i) / kDeckRows, static_cast<int>(i) % kDeckRows);
        DrawCard(dc, deck[i], cell.left, cell.top, false);
        const int house = GetSpellCost(deck[i]).GetHouse();
        // Must come after DrawCard, which sets its own text colour. A number that is no house
        // takes colour 0.
        dc.setTextColor(kHouseColours[IsHouse(house) ? house : 0]);
        const std::string copies = "(" + std::to_string(m_list.CountOf(deck[i])) + ")";
        plat::Rect countRect{cell.left + 120, cell.top, cell.left + 152, cell.top + 14};
        // The last column's count stays inside the deck's panel, short of the description's.
        const int overhang = countRect.left + plat::textExtent(dc, copies).cx - kDeckPanelRight;
        if (overhang > 0) countRect = countRect.offset(-overhang, 0);
        plat::drawText(dc, copies, countRect, plat::DT_LEFT | plat::DT_SINGLELINE | plat::DT_NOPREFIX);
    }
    int distinct = 0;
    // Adds 1 for the first card and for each that differs from the one before it, so it too needs
    // equal cards to stand together.
    for (int i = 0; i < m_list.GetCount(); ++i) distinct += i == 0 || m_list.GetAt(i) != m_list.GetAt(i - 1);
    // Fewer than 22 different cards make the difference negative, which max turns into 0, so the
    // deck doesn't scroll.
    m_deckSlider.SetMaximum(std::max(0, (distinct - 22) / kDeckRows));

    // Figures.
    dc.setFont(&m_numberFont);
    dc.setTextColor(plat::rgb(250, 250, 200));
    const unsigned number = plat::DT_CENTER | plat::DT_SINGLELINE | plat::DT_VCENTER | plat::DT_NOPREFIX;
    plat::drawText(dc, std::to_string(m_list.GetCount()), plat::Rect{33, 284, 108, 303}, number);
    if (m_collection)
        plat::drawText(dc, std::to_string(m_collection->GetTotalCards()), plat::Rect{35, 60, 90, 85}, number);
    for (const auto& [kind, x] : kMaxFigures)
        plat::drawText(dc, std::to_string(m_list.MaxOfPower(kind)), plat::Rect{x, 263, x + 50, 279}, number);
    // The order is read from the class and not from m_list, so the mark shows the order shared by
    // all card lists.
    for (const Heading& h : kHeadings)
        if (h.order == CCardList::GetCurrentOrder()) s.sortMark.Draw(dc, h.rect.left, h.rect.top, plat::Rop::SrcCopy);
    dc.setFont(&m_textFont);
    dc.setTextColor(plat::rgb(250, 247, 55));
    plat::drawText(dc, m_description, kDescriptionRect, plat::DT_WORDBREAK | plat::DT_NOPREFIX);

    // The card being dragged.
    const int dragged = m_dragFromCollection != kNoCard ? m_dragFromCollection : m_dragFromDeck;
    // The position was stored with the grab offset already added, so the card is drawn at its
    // corner and not at the pointer.
    if (dragged != kNoCard) DrawCard(dc, dragged, m_dragPos.x, m_dragPos.y, false);
}
