/*
 * Loads, sizes and paints picture-backed views, and ties the lifetime of a screen object to its
 * window. OnInitialUpdate loads the background first because the picture's size decides the size
 * of the view and of its buffer. Each paint asks for the pictures again, so ones freed by Release
 * come back on demand, and then draws background, panel and buffer copy in that order. Loading
 * goes through LoadViewPicture, which holds back errors met while painting until a posted message
 * arrives.
 */
#include "game/shell/background_view.h"

#include <utility>

#include "common/dib.h"
#include "common/log.h"
#include "common/misc_utils.h"
#include "common/resources.h"
#include "platform/ui/button.h"

namespace {

// Posted to a view to show the picture errors found while it painted.
constexpr plat::MsgId kReportPictureErrors = plat::kFirstAppMessage + 0x1B0;

// A negative id such as kNoPanel gives an empty path, which LoadViewPicture takes as no picture
// wanted rather than as an error.
std::string PathOfString(int id) { return id < 0 ? std::string() : LoadResourceString(id); }

}  // namespace

CBmpBackgroundView::CBmpBackgroundView(int backgroundStringId, plat::DialogTemplate form, bool memoryDc, int width,
                                       int height)
    : plat::Dialog(std::move(form)),
      m_backPath(PathOfString(backgroundStringId)),
      m_width(width),
      m_height(height),
      m_wantMemoryDc(memoryDc) {}

CBmpBackgroundView::~CBmpBackgroundView() = default;

std::unique_ptr<CSprite> CBmpBackgroundView::LoadViewPicture(const std::string& path, int width, int height,
                                                             const char* context, bool& failed) {
    // Every paint comes through here while no picture is held, so without the `failed` test a
    // missing file would be tried and reported on each repaint.
    if (path.empty() || failed) return nullptr;
    auto picture = std::make_unique<CSprite>();
    if (picture->Load(width, height, path, false)) return picture;
    failed = true;
    if (m_painting) {
        // A box from inside a paint would be painted over and asked for again; show it
        // once the paint is done.
        if (m_pendingErrors.empty()) post(kReportPictureErrors);
        m_pendingErrors.emplace_back(path, context);
    } else {
        QM_Misc::ImageLoadError(path, context);
    }
    return nullptr;
}

void CBmpBackgroundView::FlushPictureErrors() {
    // The list is emptied before the first report, so an error queued while a report is showing
    // finds it empty and posts a new message instead of changing the list being walked.
    auto errors = std::move(m_pendingErrors);
    m_pendingErrors.clear();
    for (const auto& [path, context] : errors) QM_Misc::ImageLoadError(path, context);
}

plat::LResult CBmpBackgroundView::onAppMessage(plat::MsgId id, plat::WParam w, plat::LParam l) {
    if (id == kReportPictureErrors) {
        FlushPictureErrors();
        return 0;
    }
    return plat::Dialog::onAppMessage(id, w, l);
}

void CBmpBackgroundView::LoadBackSprite() {
    if (m_back) return;
    m_back = LoadViewPicture(m_backPath, m_width, m_height, " in CBmpBackgroundView::LoadBackSprite()", m_backFailed);
}

// Clearing the failure flag as well lets the next load try the file again, and report it again if
// it is still missing.
void CBmpBackgroundView::FreeBackSprite() {
    m_back.reset();
    m_backFailed = false;
}

void CBmpBackgroundView::OnInitialUpdate() {
    LoadBackSprite();
    if (m_back) {
        m_width = m_back->GetWidth();
        m_height = m_back->GetHeight();
    }
    // The buffer is made only now because a loaded picture may have replaced the constructor's
    // width and height; OnDraw copies exactly this size.
    if (m_wantMemoryDc) m_memory = plat::Surface(m_width, m_height);
    move(plat::Rect::fromXywh(0, 0, m_width, m_height));
    centerOnParent();
}

void CBmpBackgroundView::OnDraw(plat::Dc& dc) {
    std::optional<plat::Dc> memory;
    if (!m_memory.empty()) memory.emplace(m_memory);
    plat::Dc& target = memory ? *memory : dc;
    LoadBackSprite();
    if (m_back) m_back->Draw(target, 0, 0, plat::Rop::SrcCopy);
    PaintHook(target);
    if (memory) dc.blit(0, 0, m_width, m_height, m_memory, 0, 0, plat::Rop::SrcCopy);
}

void CBmpBackgroundView::onPaint(plat::Dc& dc) {
    m_painting = true;
    OnDraw(dc);
    m_painting = false;
}

CVelmoraView::CVelmoraView(int backgroundStringId, plat::DialogTemplate form, int panelStringId, bool memoryDc)
    : CBmpBackgroundView(backgroundStringId, std::move(form), memoryDc, kWidth, kHeight),
      m_switch(*this),
      m_panelPath(PathOfString(panelStringId)) {}

void CVelmoraView::Release() {
    FreeBackSprite();
    FreePanelSprite();
}

void CVelmoraView::OnInitialUpdate() {
    CBmpBackgroundView::OnInitialUpdate();
    LoadPanelSprite();
}

void CVelmoraView::LoadPanelSprite() {
    if (m_panel) return;
    m_panel = LoadViewPicture(m_panelPath, kPanelWidth, kHeight, " in CVelmoraView::LoadPanelSprite()", m_panelFailed);
}

void CVelmoraView::FreePanelSprite() {
    m_panel.reset();
    m_panelFailed = false;
}

void CVelmoraView::PaintHook(plat::Dc& dc) {
    LoadPanelSprite();
    // The panel is aligned by its real width: at 223 pixels it starts at x = 800 - 223 = 577.
    if (m_panel) m_panel->Draw(dc, kWidth - m_panel->GetWidth(), 0, plat::Rop::SrcCopy);
}

bool CVelmoraView::CreateScreenWindow(plat::Window& parent, int childId) {
    layout().style = (layout().style | plat::Dialog::Hidden) & ~plat::Dialog::Framed;
    return createChild(parent, childId);
}

void CVelmoraView::DestroyScreen() {
    if (exists()) {
        destroy();  // the final destruction deletes the object
    } else {
        delete this;
    }
}

// The object ends with its window, so a screen must be created with new and must not be touched or
// deleted by its holder afterwards.
void CVelmoraView::onFinalDestroy() { delete this; }

void CVelmoraView::AttachPictureButton(int controlId, const plat::Rect& place) {
    auto* button = item<plat::Button>(controlId);
    if (!button) return;
    const std::string name = button->text();
    // A button with the text "DUEL" looks for "DUELU" and "DUELD". Only a missing up picture is
    // logged; the down picture is passed on unchecked.
    plat::Surface up = LoadInstalledPicture(ResourceBitmapPath(name + "U"));
    if (up.empty())
        QM_Misc::Log("****GLITCH: no picture for button " + name, 2);
    else
        button->setPictures(std::move(up), LoadInstalledPicture(ResourceBitmapPath(name + "D")));
    button->move(place);
    button->bringToTop();
}
