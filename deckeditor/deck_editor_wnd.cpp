#include "deckeditor/deck_editor_wnd.h"

#include "common/collection.h"
#include "platform/core/event_loop.h"
#include "platform/gfx/text.h"

CDeckEditorWnd::~CDeckEditorWnd() = default;

plat::CreateParams CDeckEditorWnd::Placement(plat::Size screen) {
    plat::CreateParams cp;
    cp.parent = nullptr;
    cp.doubleClicks = true;
    cp.visible = true;
    if (screen.cx > kWidth && screen.cy > kHeight) {
        cp.kind = plat::WindowKind::Frame;
        cp.rect = plat::Rect::fromXywh((screen.cx - kWidth) / 2, (screen.cy - kHeight) / 2, kWidth, kHeight);
    } else {
        cp.kind = plat::WindowKind::Popup;
        cp.rect = plat::Rect::fromXywh(0, 0, kWidth, kHeight);
    }
    return cp;
}

bool CDeckEditorWnd::Create(const std::string& title, plat::Size screen, const CQmCollection* collection,
                            const std::string& player) {
    m_collection = collection;
    m_player = player;
    plat::CreateParams cp = Placement(screen);
    cp.text = title;
    return create(cp);
}

void CDeckEditorWnd::OnEscape() { plat::postQuitMessage(18); }

bool CDeckEditorWnd::onEraseBackground(plat::Dc& dc) {
    dc.fillRect(clientRect(), plat::rgb(0, 0, 0));
    return true;
}

void CDeckEditorWnd::onPaint(plat::Dc& dc) {
    dc.fillRect(clientRect(), plat::rgb(0, 0, 0));
    if (!m_collection) return;
    dc.setFont(&m_font);
    dc.setBkMode(plat::BkMode::Transparent);
    dc.setTextColor(plat::rgb(250, 250, 200));
    const std::string line = m_player + ": " + std::to_string(m_collection->GetTotalCards()) + " cards, " +
                             std::to_string(m_collection->GetEntryCount()) + " different";
    plat::drawText(dc, line, plat::Rect{0, 0, kWidth, kHeight},
                   plat::DT_CENTER | plat::DT_VCENTER | plat::DT_SINGLELINE | plat::DT_NOPREFIX);
}
