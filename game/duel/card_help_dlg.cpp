/*
 * Shows one card in a window, either modal with a zoom or at once at its full size. onInitDialog
 * has BuildFrame compose the frame and load the art, then starts the timers or shows the window.
 * With the zoom, each step timer tick asks CCardZoom for the next size, and the rest timer or a
 * click turns growth into shrinking, whose last step ends the dialog. A modeless window does not
 * end itself: it posts a message, and the handler of that message runs the owner's callback.
 */
#include "game/duel/card_help_dlg.h"

#include "common/card_data.h"
#include "common/directories.h"
#include "common/imaging.h"
#include "common/log.h"
#include "common/misc_utils.h"
#include "common/spell_cost.h"
#include "common/text_utils.h"
#include "game/duel/card_face.h"
#include "game/rules/spell.h"
#include "platform/gfx/text.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"

namespace {

constexpr plat::MsgId kCloseMessage = plat::kFirstAppMessage + 227;
constexpr const char* kCards = "bin\\bitmaps\\cards\\";

// Art position and area are in pixels of the full-size frame; onPaint scales them to the window's
// present width.
struct LookLayout {
    const char* frame;
    plat::Point art;
    plat::Size area;
};
// Small, small squandered, small shown by its effect, big, big squandered.
constexpr LookLayout kSmall{"small_cards\\cardholder.bmp", {32, 44}, {94, 125}};
constexpr LookLayout kSmallSquandered{"small_cards\\squandered.bmp", {32, 31}, {94, 125}};
constexpr LookLayout kSmallEffect{"spellFX.bmp", {32, 44}, {94, 125}};
constexpr LookLayout kBig{"big_cards\\background.bmp", {22, 20}, {188, 250}};
constexpr LookLayout kBigSquandered{"big_cards\\squandered.bmp", {22, 9}, {188, 250}};

plat::DialogTemplate HelpTemplate() {
    plat::DialogTemplate t;
    t.id = CDuelCardHelp::kTemplateId;
    t.size = {CCardZoom::kSmallLookSize.cx, CCardZoom::kSmallLookSize.cy};
    return t;
}

// Either failure, reading or decoding, is reported and gives an empty surface, which onPaint
// passes over, so the card still shows without its art.
plat::Surface LoadArt(const std::string& relPath) {
    const std::string path = plat::resolvePath(QM_Misc::GetHomeDirectory(), relPath).string();
    const auto bytes = plat::readFile(path);
    if (!bytes) {
        QM_Misc::ImageLoadError(path, " in CDuelCardHelp::OnInitDialog()");
        return {};
    }
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes->data());
    auto picture = DecodePictureFile({data, bytes->size()});
    if (!picture) QM_Misc::ImageLoadError(path, " in CDuelCardHelp::OnInitDialog()");
    return picture ? std::move(*picture) : plat::Surface();
}

}  // namespace

// The spell is held by reference and read again while painting, so it must outlive the dialog.
CDuelCardHelp::CDuelCardHelp(CSpell& spell, plat::Window* parent, Options options)
    : plat::Dialog(HelpTemplate()),
      m_spell(spell),
      m_parent(parent),
      m_options(std::move(options)),
      m_nameFont(QM_Misc::GetFontName(), 14, 600),
      m_typeFont(QM_Misc::GetFontName(), 10, 400) {}

CDuelCardHelp::~CDuelCardHelp() = default;

// The options are settled before the window is created because onInitDialog reads them. Without
// the zoom no timer is set, and the window stays hidden until onInitDialog has sized and centred
// it.
bool CDuelCardHelp::CreateModeless(std::function<void()> close) {
    m_modeless = true;
    m_options.zoom = false;
    m_close = std::move(close);
    layout().style |= plat::Dialog::Hidden;
    return createModeless(m_parent);
}

std::string CDuelCardHelp::TypeLine(CSpell& spell) {
    std::string line = spell.GetTypeText();
    const int house = spell.GetCost().GetHouse();
    if (IsHouse(house)) line += " - " + GetHouseName(house);
    return line;
}

plat::Point CDuelCardHelp::ClientOrigin() const { return m_parent ? m_parent->clientToScreen({0, 0}) : plat::Point{}; }

void CDuelCardHelp::BuildFrame() {
    const bool small = m_options.small;
    // Squandered wins over the effect frame, and the effect frame counts only in the small look.
    const LookLayout& look = small ? (m_options.squandered    ? kSmallSquandered
                                      : m_options.effectFrame ? kSmallEffect
                                                              : kSmall)
                                   : (m_options.squandered ? kBigSquandered : kBig);
    m_artPos = look.art;
    m_artArea = look.area;
    m_frame.Load(std::string(kCards) + look.frame);
    // A frame that failed to load is not an error here: FullSize then falls back to the look's own
    // size.
    m_full = CCardZoom::FullSize({m_frame.GetWidth(), m_frame.GetHeight()}, small);
    const int id = m_spell.GetId();
    const int number = CardPictureNumber(m_spell.GetPictureId(), id);
    if (small) {
        // The name strip becomes part of the frame picture, so it scales with the frame during the
        // zoom. The cost icons of the big look are drawn into it for the same reason.
        CopyNameStrip(m_frame, id, 20, m_options.squandered ? 9 : 20);
        m_art = LoadArt(std::string(kCards) + "small_cards\\" + std::to_string(number) + ".bmp");
        // The small look stops here, so its description stays empty.
        return;
    }
    m_art = LoadArt(std::string(kCards) + "big_cards\\" + std::to_string(number) + ".bm_");
    DrawCostIcons(m_frame, m_spell.GetCost(), 23, 286);
    m_description = m_spell.GetDescription();
    if (m_description.empty() && id >= 1 && id < kCardIdCount) m_description = m_options.helpText;
}

bool CDuelCardHelp::onInitDialog() {
    hide();
    BuildFrame();
    // The rest time counts from the opening, not from full size. A small frame of 158 x 213 is
    // grown at the fifth 60 ms tick, about 300 ms in, which leaves roughly a second at rest. The
    // big look gets no rest timer and stays until it is clicked.
    if (m_options.zoom) {
        // The rest timer runs once: it starts the shrink and is gone.
        if (m_options.small) setTimer(kRestTimer, CCardZoom::kRestMs);
        m_zoom.Start(CCardZoom::Origin(m_options.boardPoint, ClientOrigin()), m_full);
        // The window has no size and stays hidden until the first step places it.
        move(plat::Rect::fromXywh(0, 0, 0, 0));
        setTimer(kStepTimer, CCardZoom::kStepMs);
        return false;
    }
    m_labelsShown = !m_options.small;
    move(plat::Rect::fromXywh(0, 0, m_full.cx, m_full.cy));
    centerOnParent();
    show();
    setFocus();
    return false;
}

// Frame and art stretch with the window, but the labels sit at fixed full-size positions, so they
// are drawn only while m_labelsShown is set. The fill stays visible where the frame is missing.
void CDuelCardHelp::onPaint(plat::Dc& dc) {
    const plat::Rect client = clientRect();
    const int width = client.width();
    if (width <= 0 || client.height() <= 0) return;
    dc.fillRect(client, plat::rgb(230, 220, 190));
    if (m_frame.IsValid()) m_frame.DrawSized(dc, 0, 0, width, client.height(), plat::Rop::SrcCopy);
    if (!m_art.empty()) {
        const plat::Rect area = CCardZoom::ScaleArt(m_artPos, m_artArea, width, m_full.cx);
        dc.stretchBlit(area, m_art, plat::Rect::fromXywh(0, 0, m_art.width(), m_art.height()));
    }
    if (!m_labelsShown || m_options.small) return;
    // The squandered frame has its text 15 pixels higher, so the name starts at y 270 instead of
    // 285.
    const int dy = m_options.squandered ? -15 : 0;
    dc.save();
    dc.setBkMode(plat::BkMode::Transparent);
    dc.setTextColor(plat::rgb(0, 0, 0));
    dc.setFont(&m_nameFont);
    plat::drawText(dc, m_spell.GetName(), plat::Rect::fromXywh(40, 285 + dy, 155, 21),
                   plat::DT_NOPREFIX | plat::DT_SINGLELINE);
    dc.setFont(&m_typeFont);
    plat::drawText(dc, TypeLine(m_spell), plat::Rect::fromXywh(40, 300 + dy, 165, 15),
                   plat::DT_NOPREFIX | plat::DT_SINGLELINE);
    plat::drawText(dc, m_description, plat::Rect::fromXywh(40, 315 + dy, 165, 110),
                   plat::DT_NOPREFIX | plat::DT_WORDBREAK);
    dc.restore();
}

void CDuelCardHelp::ZoomStep() {
    // The parent's position is read anew at each step to keep the window inside it, while the
    // centre stays the one given to Start.
    const plat::Point origin = ClientOrigin();
    switch (m_zoom.Tick()) {
    case CCardZoom::Step::Grew:
        move(CCardZoom::Place(m_zoom.GetOrigin(), m_zoom.Current(), origin));
        // Shown only after the move, so the window never appears at its old size. updateNow paints
        // this step at once instead of leaving it to a later paint.
        if (!isVisible()) show();
        invalidate();
        updateNow();
        break;
    case CCardZoom::Step::Grown:
        // The window now rests; StartShrink sets the step timer again.
        killTimer(kStepTimer);
        move(CCardZoom::Place(m_zoom.GetOrigin(), m_full, origin));
        m_labelsShown = true;
        if (!isVisible()) show();
        invalidate();
        updateNow();
        break;
    case CCardZoom::Step::Shrank: {
        m_labelsShown = false;
        const plat::Rect damage = m_zoom.ShrinkDamage(origin);
        move(CCardZoom::Place(m_zoom.GetOrigin(), m_zoom.Current(), origin));
        invalidate();
        updateNow();
        if (m_parent) {
            // The zoom reckons in screen coordinates, but the parent is invalidated in its own
            // client coordinates.
            const plat::Point tl = m_parent->screenToClient(damage.topLeft());
            m_parent->invalidate(plat::Rect::fromXywh(tl.x, tl.y, damage.width(), damage.height()), true);
            m_parent->updateNow();
        }
        break;
    }
    case CCardZoom::Step::Done:
        killTimer(kStepTimer);
        endDialog(plat::id::Ok);
        break;
    }
}

void CDuelCardHelp::StartShrink() {
    if (!m_options.zoom) {
        endDialog(plat::id::Ok);
        return;
    }
    // BeginShrink is true only the first time, so further clicks do not set the timer again.
    if (m_zoom.BeginShrink()) setTimer(kStepTimer, CCardZoom::kStepMs);
}

void CDuelCardHelp::onTimer(std::uintptr_t id) {
    if (id == kRestTimer) {
        killTimer(kRestTimer);
        StartShrink();
    } else if (id == kStepTimer) {
        ZoomStep();
    }
}

void CDuelCardHelp::onLButtonDown(plat::Point, unsigned) {
    if (m_modeless) AskClose();
    else StartShrink();
}

// Enter does nothing in a modal run, which closes by a click or its rest timer.
void CDuelCardHelp::onOK() {
    if (m_modeless) AskClose();
}

void CDuelCardHelp::AskClose() {
    // The owner deletes this dialog: not from inside this dialog's own handler.
    post(kCloseMessage);
}

plat::LResult CDuelCardHelp::onAppMessage(plat::MsgId id, plat::WParam w, plat::LParam l) {
    if (id == kCloseMessage) {
        if (m_close) {
            // A copy is called because the callback may delete this dialog and m_close with it.
            // For the same reason no member may be touched after the call.
            auto close = m_close;
            close();
        }
        return 0;
    }
    return plat::Dialog::onAppMessage(id, w, l);
}
