/*
 * Shows a text on a background picture with either an OK button or Yes and No, and returns the
 * answer. Show first lays the text out in a box that is not displayed to find the size that holds
 * it, then runs a second box; when no size fits it returns false and shows nothing. While the
 * dialog runs, onInitDialog loads the picture, buttons and font, onPaint draws with them, and
 * onCommand ends the dialog. The answer is settled in onDestroy, which tells a pressed Yes or No
 * from any other way of closing.
 */
#include "common/game_message_box.h"

#include "common/log.h"
#include "common/misc_utils.h"
#include "common/modal_box.h"
#include "common/resources.h"
#include "common/text_utils.h"
#include "platform/gfx/text.h"
#include "platform/sys/dirs.h"
#include "platform/sys/paths.h"
#include "platform/ui/button.h"
#include "platform/ui/message_box.h"

namespace {

// String ids of the two background pictures.
constexpr int kSmallBackgroundId = 124;
constexpr int kLargeBackgroundId = 141;

struct BoxLayout {
    plat::Rect text;
    plat::Point ok;
    plat::Point yes;
    plat::Point no;
};
// Indexed by m_size, so the small layout must stand at kSizeSmall and the large one at kSizeLarge.
constexpr BoxLayout kLayouts[] = {
    {{14, 14, 368, 72}, {217, 86}, {83, 86}, {224, 86}},
    {{14, 14, 368, 189}, {208, 203}, {83, 203}, {224, 203}},
};
constexpr plat::Size kOkSize{147, 30};
constexpr plat::Size kYesNoSize{74, 30};

struct ButtonItem {
    int id;
    const char* caption;
};
constexpr ButtonItem kButtons[] = {
    {CGameMessageBox::kOkButton, "OKBTN"},       {CGameMessageBox::kYesButton, "JM_YESBTN"},
    {CGameMessageBox::kNoButton, "JM_NOBTN"},    {CGameMessageBox::kNextButton, "JM_NEXTBTN"},
    {CGameMessageBox::kBackButton, "JM_BACKBTN"}, {CGameMessageBox::kPlayButton, "JM_PLAYBTN"},
    {CGameMessageBox::kExitButton, "JM_EXITBTN"},
};

// Counts decoded characters instead of bytes, so a character stored in several bytes counts once
// against the length limits.
std::size_t CharCount(const std::string& text) { return plat::decodeText(text).size(); }

// All the buttons are created hidden and without a place; onInitDialog has PlaceButton show just
// those the style needs.
plat::DialogTemplate BoxTemplate() {
    plat::DialogTemplate t;
    t.id = CGameMessageBox::kTemplateId;
    t.size = {800, 600};  // until the picture gives the size
    for (const ButtonItem& b : kButtons)
        t.items.push_back({b.id, plat::ControlKind::Button, {}, plat::Control::Hidden, b.caption});
    return t;
}

// A named bitmap resource as pixels; empty when it cannot be loaded (logged).
plat::Surface ResourcePicture(const std::string& name) {
    plat::Surface picture = LoadInstalledPicture(ResourceBitmapPath(name));
    if (picture.empty()) QM_Misc::Log("****GLITCH: button picture " + name + " is missing", 2);
    return picture;
}

}  // namespace

// Any size other than kSizeLarge becomes small, which keeps the index into kLayouts valid.
// m_result is initialised from m_defaultResult, so the class must declare m_defaultResult first.
CGameMessageBox::CGameMessageBox(std::string text, int size, unsigned style, plat::Window* parent, bool defaultNo)
    : plat::Dialog(BoxTemplate()),
      m_pages{std::move(text)},
      m_size(size == kSizeLarge ? kSizeLarge : kSizeSmall),
      m_style(style),
      m_parent(parent ? parent->handle() : 0),
      m_defaultResult(style == kStyleYesNo ? (defaultNo ? plat::id::No : plat::id::Yes) : plat::id::Ok),
      m_result(m_defaultResult) {}

CGameMessageBox::~CGameMessageBox() = default;

int CGameMessageBox::GetFontHeight() const {
    const std::string& text = GetText();
    return text.find('\n') != std::string::npos || CharCount(text) >= kSmallFontFrom ? 18 : 24;
}

plat::Rect CGameMessageBox::GetTextRect() const { return kLayouts[m_size].text; }

// Uses m_font, which is set in onInitDialog and cleared in onDestroy; Show measures before that
// and passes its own font to LayOutText.
plat::TextLayout CGameMessageBox::GetTextLayout() const { return LayOutText(m_font); }

plat::TextLayout CGameMessageBox::LayOutText(const plat::Font& font) const {
    // The text is the program's words or a server's, never a control's caption: "&" is plain.
    constexpr unsigned kFlags = plat::DT_WORDBREAK | plat::DT_CENTER | plat::DT_NOPREFIX | plat::DT_EDITCONTROL;
    const std::string& text = m_pages[static_cast<std::size_t>(m_currentPage)];
    plat::Rect r = GetTextRect();
    // The first pass measures and the second lays out from a lowered top, which centres the text
    // vertically: 40 of text in a room of 60 starts 10 lower. A text taller than the room would
    // start above it; Show rules that out beforehand.
    const plat::TextLayout measured = plat::layoutText(font, text, r, kFlags | plat::DT_CALCRECT);
    r.top += (r.height() - measured.bounds.height()) / 2;
    return plat::layoutText(font, text, r, kFlags);
}

std::string CGameMessageBox::GetBackgroundPath() const {
    return LoadResourceString(m_size == kSizeLarge ? kLargeBackgroundId : kSmallBackgroundId);
}

int CGameMessageBox::DoModal() {
    m_result = m_defaultResult;
    // The return value is not used, because onDestroy has already stored the answer in m_result.
    doModal(plat::Window::fromHandle(m_parent));
    return m_result;
}

// False means that no box was shown and result is unchanged, so the caller must ask in another
// way.
bool CGameMessageBox::Show(const std::string& text, unsigned type, unsigned, int& result, plat::Window* parent) {
    const std::size_t length = CharCount(text);
    // The question icon that Yes/No questions pass has no place in the picture box.
    const unsigned style = type & ~plat::mb::IconQuestion;
    // The comparison is exact: once the question icon is removed, any further flag in type makes
    // this return false.
    if (length > kMaxTextLength || (style != kStyleOk && style != kStyleYesNo)) return false;
    // A short text that takes more lines than the small parchment holds gets the large one; a
    // text with more lines than that holds goes to the standard box, which grows.
    int size = length > kSmallTextLength ? kSizeLarge : kSizeSmall;
    // Starts at the size the length suggests and moves up when the lines do not fit. Four lines of
    // height 20 need 80, too much for the small box, so the large one is tried next.
    for (;; ++size) {
        if (size > kSizeLarge) return false;
        const CGameMessageBox measured(text, size, style, parent, true);
        const plat::TextLayout lay =
            measured.LayOutText(plat::Font(QM_Misc::GetFontName(), measured.GetFontHeight(), plat::Font::kNormal));
        if (static_cast<int>(lay.lines.size()) * lay.lineHeight <= measured.GetTextRect().height()) break;
    }
    // The last argument makes No the default, so a Yes/No question closed without a button is
    // answered No.
    CGameMessageBox box(text, size, style, parent, true);
    // Has to be a named variable: an unnamed one would be destroyed at the end of this statement,
    // before DoModal runs.
    QM_Misc::CModalBoxScope counted;
    result = box.DoModal();
    return true;
}

void CGameMessageBox::PlaceButton(int id, const char* caption, plat::Rect rect) {
    auto* button = item<plat::Button>(id);
    if (!button) return;
    // The caption is the stem of two resource names: "OKBTN" gives "OKBTNU" and "OKBTND".
    button->setPictures(ResourcePicture(std::string(caption) + "U"), ResourcePicture(std::string(caption) + "D"));
    button->move(rect);
    button->show();
}

bool CGameMessageBox::onInitDialog() {
    const std::string path = GetBackgroundPath();
    // Stays in force when the background cannot be loaded; the box then still opens, with its text
    // and buttons.
    plat::Size size = layout().size;
    if (m_background.Load(path)) {
        size = {m_background.GetWidth(), m_background.GetHeight()};
    } else {
        QM_Misc::ImageLoadError(path, " in CGameMessageBox::OnInitDialog()");
    }
    // The size must be set before centring, which depends on it.
    move(plat::Rect::fromXywh(0, 0, size.cx, size.cy));
    centerOnParent();
    // Cleared for each run, so that a button pressed in an earlier DoModal does not count in this
    // one.
    m_endedByButton = false;

    const BoxLayout& l = kLayouts[m_size];
    if (m_style == kStyleYesNo) {
        PlaceButton(kYesButton, "JM_YESBTN", plat::Rect::fromXywh(l.yes.x, l.yes.y, kYesNoSize.cx, kYesNoSize.cy));
        PlaceButton(kNoButton, "JM_NOBTN", plat::Rect::fromXywh(l.no.x, l.no.y, kYesNoSize.cx, kYesNoSize.cy));
    } else {
        PlaceButton(kOkButton, "OKBTN", plat::Rect::fromXywh(l.ok.x, l.ok.y, kOkSize.cx, kOkSize.cy));
    }
    m_font = plat::Font(QM_Misc::GetFontName(), GetFontHeight(), plat::Font::kNormal);
    // No button takes the focus: Enter goes to the box, which answers as closing does.
    return false;
}

void CGameMessageBox::onPaint(plat::Dc& dc) {
    // The background goes first, as it would cover the text. Without a picture just the text is
    // drawn.
    if (m_background.IsValid()) m_background.Draw(dc, 0, 0, plat::Rop::SrcCopy);
    const plat::Rect clip = dc.clip().intersect(dc.toTarget(GetTextRect()));
    plat::paintText(dc.target(), m_font, GetTextLayout(), dc.origin(), clip, {kTextColor});
}

bool CGameMessageBox::onCommand(int controlId, int code, plat::WindowHandle sender) {
    if (code == plat::bn::Clicked) {
        if (controlId == kYesButton || controlId == plat::id::Yes) {
            // Set before endDialog, so that onDestroy finds it and takes the dialog's result
            // instead of the default.
            m_endedByButton = true;
            endDialog(plat::id::Yes);
            return true;
        }
        if (controlId == kNoButton || controlId == plat::id::No) {
            m_endedByButton = true;
            endDialog(plat::id::No);
            return true;
        }
        if (controlId == kOkButton) {
            // m_endedByButton stays false here, so onDestroy reports the default, which is Ok in a
            // box of the OK style.
            onOK();
            return true;
        }
    }
    return plat::Dialog::onCommand(controlId, code, sender);
}

void CGameMessageBox::onDestroy() {
    // Closing by other means leaves the flag false, and whatever result the dialog carries is
    // replaced by the default. In a box from Show, pressing Yes gives Yes, while closing the
    // question gives No.
    m_result = m_endedByButton ? result() : m_defaultResult;
    m_font = plat::Font();
    plat::Dialog::onDestroy();
}
