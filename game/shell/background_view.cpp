#include "game/shell/background_view.h"

#include <utility>

#include "common/misc_utils.h"
#include "common/resources.h"
#include "game/shell/screen_picture.h"

namespace {

// Posted to a view to show the picture errors found while it painted.
constexpr plat::MsgId kReportPictureErrors = plat::kFirstAppMessage + 0x1B0;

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

std::optional<plat::Surface> CBmpBackgroundView::LoadViewPicture(const std::string& path, const char* context,
                                                                 bool& failed) {
    if (path.empty() || failed) return std::nullopt;
    auto picture = LoadScreenPicture(HomePicturePath(path));
    if (picture) return picture;
    failed = true;
    if (m_painting) {
        // A box from inside a paint would be painted over and asked for again; show it
        // once the paint is done.
        if (m_pendingErrors.empty()) post(kReportPictureErrors);
        m_pendingErrors.emplace_back(path, context);
    } else {
        QM_Misc::ImageLoadError(path, context);
    }
    return std::nullopt;
}

void CBmpBackgroundView::FlushPictureErrors() {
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
    m_back = LoadViewPicture(m_backPath, " in CBmpBackgroundView::LoadBackSprite()", m_backFailed);
}

void CBmpBackgroundView::FreeBackSprite() {
    m_back.reset();
    m_backFailed = false;
}

void CBmpBackgroundView::OnInitialUpdate() {
    LoadBackSprite();
    if (m_back) {
        m_width = m_back->width();
        m_height = m_back->height();
    }
    if (m_wantMemoryDc) m_memory = plat::Surface(m_width, m_height);
    move(plat::Rect::fromXywh(0, 0, m_width, m_height));
    centerOnParent();
}

void CBmpBackgroundView::OnDraw(plat::Dc& dc) {
    std::optional<plat::Dc> memory;
    if (!m_memory.empty()) memory.emplace(m_memory);
    plat::Dc& target = memory ? *memory : dc;
    LoadBackSprite();
    if (m_back) target.blit(0, 0, *m_back, plat::Rop::SrcCopy);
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
    m_panel = LoadViewPicture(m_panelPath, " in CVelmoraView::LoadPanelSprite()", m_panelFailed);
}

void CVelmoraView::FreePanelSprite() {
    m_panel.reset();
    m_panelFailed = false;
}

void CVelmoraView::PaintHook(plat::Dc& dc) {
    LoadPanelSprite();
    if (m_panel) dc.blit(kWidth - m_panel->width(), 0, *m_panel, plat::Rop::SrcCopy);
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

void CVelmoraView::onFinalDestroy() { delete this; }
