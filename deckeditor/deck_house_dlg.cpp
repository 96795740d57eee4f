/*
 * Lets the player click one of twelve house pictures and type a deck name, then hands both back
 * through getters once the dialog has closed. The choice lives in m_house: 1 to 12 for a house, 13
 * to 24 for the same house with its alternative nation picture and description. A click changes
 * m_house and asks for a repaint, and onPaint derives what it shows on top of the background from
 * that one number. The typed name stays in the edit box until onOK has checked it; onCancel puts
 * back the values the dialog opened with.
 */
#include "deckeditor/deck_house_dlg.h"

#include "common/deck.h"
#include "common/log.h"
#include "common/resources.h"
#include "platform/core/input.h"
#include "platform/core/keys.h"
#include "platform/gfx/text.h"
#include "platform/ui/message_box.h"

namespace {

constexpr int kBackgroundId = 2404;
constexpr int kOkId = 2405;
constexpr int kCancelId = 2406;
constexpr int kFirstHighlightId = 2407;
constexpr int kFirstNationId = 2504;
constexpr int kFirstDescriptionId = 33000;

// The nation picture of each house, as an index into the thirteen "Nat" pictures.
constexpr int kNationOfHouse[12] = {3, 4, 12, 10, 5, 1, 9, 8, 11, 7, 6, 2};

// Indexed by house - 1, which is not reading order: houses 5 and 6 stand at the right of the lower
// row, 11 and 12 above them. Each rectangle is both the click area and the place of the highlight,
// so a change moves both.
constexpr plat::Rect kHouseRects[12] = {
    {40, 63, 152, 244},  {161, 63, 275, 243},  {284, 64, 397, 244},  {405, 64, 517, 240},
    {527, 249, 639, 427}, {648, 249, 761, 431}, {40, 248, 154, 431},  {162, 247, 275, 427},
    {283, 249, 396, 431}, {400, 247, 522, 430}, {526, 64, 640, 242},  {648, 64, 761, 243},
};

plat::DialogTemplate HouseTemplate() {
    plat::DialogTemplate t;
    t.id = CDeckHouseDlg::kTemplateId;
    t.size = {CDeckHouseDlg::kWidth, CDeckHouseDlg::kHeight};
    t.items.push_back({CDeckHouseDlg::kNameEdit, plat::ControlKind::Edit, plat::Rect{586, 488, 757, 525},
                       plat::Control::Border, ""});
    return t;
}

}  // namespace

// m_openName copies m_name and not the parameter, which has been moved from by then; this relies
// on m_name being declared before it.
CDeckHouseDlg::CDeckHouseDlg(std::string name, int house, plat::Window* parent)
    : plat::Dialog(HouseTemplate()),
      m_parent(parent),
      m_name(std::move(name)),
      m_openName(m_name),
      m_house(house),
      m_openHouse(house) {
    bindItem(kNameEdit, m_edit);
}

CDeckHouseDlg::~CDeckHouseDlg() = default;

// Folds 13..24 onto 1..12, so 16 gives the rectangle of house 4; a number outside 1..24 gives a
// default Rect.
plat::Rect CDeckHouseDlg::HouseRect(int house) {
    if (house > 12) house -= 12;
    return house >= 1 && house <= 12 ? kHouseRects[house - 1] : plat::Rect{};
}

// "  My Deck 2 " has its first non-blank at 2 and its last at 10, so 9 characters are kept: "My
// Deck 2". A name of blanks alone leaves early, before the length is worked out from positions
// that don't exist.
std::string CDeckHouseDlg::CleanName(const std::string& name) {
    const std::size_t first = name.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    const std::string trimmed = name.substr(first, name.find_last_not_of(' ') - first + 1);
    if (!CMaskEdit::AcceptsAll(CMaskEdit::kDigits | CMaskEdit::kLettersAndBlank, trimmed)) return {};
    if (!IsSafeFileNamePart(trimmed)) return {};
    return trimmed;
}

// A picture that fails to load is logged and the dialog opens all the same; onPaint tests each
// sprite before drawing it.
bool CDeckHouseDlg::onInitDialog() {
    if (!m_background.LoadById(478, 240, kBackgroundId, false))
        QM_Misc::Log("Unable to create house dlg background sprite", 2);
    if (!m_ok.LoadById(176, 29, kOkId, false) || !m_cancel.LoadById(176, 29, kCancelId, false))
        QM_Misc::Log("Unable to create hilite sprite", 2);
    for (int i = 0; i < 12; ++i)
        if (!m_highlights[static_cast<std::size_t>(i)].LoadById(176, 29, kFirstHighlightId + i, false))
            QM_Misc::Log("Unable to create hilite sprite", 2);
    for (int i = 0; i < 25; ++i)
        if (!m_nations[static_cast<std::size_t>(i)].LoadById(94, 130, kFirstNationId + i, false))
            QM_Misc::Log("Unable to create nation sprite", 2);
    for (int i = 0; i < 24; ++i) m_descriptions[static_cast<std::size_t>(i)] = LoadResourceString(kFirstDescriptionId + i);
    m_edit.setFont(&m_font);
    m_edit.setText(m_name);
    m_edit.setLimitText(40);
    return true;
}

void CDeckHouseDlg::onPaint(plat::Dc& dc) {
    dc.fillRect(clientRect(), plat::rgb(0, 0, 0));
    if (m_background.IsValid()) m_background.Draw(dc, 0, 0, plat::Rop::SrcCopy);
    // Without a valid choice only the background shows; the array indexes below depend on this
    // check.
    if (m_house < 1 || m_house > 24) return;
    const int house = GetHouse();
    const plat::Rect r = HouseRect(house);
    const CSprite& hilite = m_highlights[static_cast<std::size_t>(house - 1)];
    if (hilite.IsValid()) hilite.Draw(dc, r.left, r.top, plat::Rop::SrcCopy);
    // Selection 15 is house 3, whose nation is 12; the alternative adds 12 and gives 24, the last
    // of the 25 pictures.
    const int nation = kNationOfHouse[house - 1] + (m_house > 12 ? 12 : 0);
    const CSprite& picture = m_nations[static_cast<std::size_t>(nation)];
    if (picture.IsValid()) picture.Draw(dc, 43, 464, plat::Rop::SrcCopy);
    dc.setFont(&m_textFont);
    dc.setBkMode(plat::BkMode::Transparent);
    dc.setTextColor(plat::rgb(250, 250, 200));
    plat::drawText(dc, m_descriptions[static_cast<std::size_t>(m_house - 1)], plat::Rect{140, 470, 565, 590},
                   plat::DT_WORDBREAK | plat::DT_NOPREFIX);
}

void CDeckHouseDlg::onLButtonDown(plat::Point p, unsigned) {
    if (OkRect().contains(p)) {
        onOK();
        return;
    }
    if (CancelRect().contains(p)) {
        onCancel();
        return;
    }
    for (int house = 1; house <= 12; ++house) {
        if (!HouseRect(house).contains(p)) continue;
        // Shift and Alt must both be down for the alternative: house 4 then becomes selection 16.
        const bool alternative = plat::isKeyDown(plat::key::Shift) && plat::isKeyDown(plat::key::Alt);
        m_house = alternative ? house + 12 : house;
        invalidate();
        return;
    }
}

void CDeckHouseDlg::onOK() {
    // The house and the name go into the deck file and name it: both must be usable.
    if (GetHouse() < 1 || GetHouse() > 12) {
        plat::messageBox(this, kNoHouseText, {}, plat::mb::Ok);
        return;
    }
    const std::string name = CleanName(m_edit.text());
    if (name.empty()) {
        plat::messageBox(this, kBadNameText, {}, plat::mb::Ok);
        m_edit.setFocus();
        return;
    }
    // Stored only after both checks have passed; a refused OK leaves m_name alone and the dialog
    // open.
    m_name = name;
    endDialog(plat::id::Ok);
}

void CDeckHouseDlg::onCancel() {
    m_house = m_openHouse;
    m_name = m_openName;
    endDialog(plat::id::Cancel);
}
