/*
 * Keeps a panel's place, life state and background picture. Open loads the picture and Close frees
 * it, while Activate and Deactivate change only the state.
 */
#include "game/duel/sidebar.h"

#include <array>

#include "common/directories.h"

CSidebar::CSidebar(const plat::Rect& rect) : CSidebar(rect.topLeft(), plat::Size{rect.width(), rect.height()}) {}

CSidebar::CSidebar(plat::Point topLeft, plat::Size size)
    : m_left(topLeft.x),
      m_top(topLeft.y),
      m_width(size.cx),
      m_height(size.cy),
      m_drawX(topLeft.x),
      m_shownWidth(size.cx) {}

CSidebar::~CSidebar() = default;

void CSidebar::Open() {
    m_state = kOpening;
    LoadPicture();
}

void CSidebar::Activate() { m_state = kActive; }

void CSidebar::Deactivate() { m_state = kDeactivated; }

void CSidebar::Close() {
    m_state = kClosed;
    m_picture.reset();
}

void CSidebar::LoadPicture() {
    m_picture = std::make_unique<CDIB>();
    // Without a name the panel still gets an empty CDIB, so GetPicture is not null here.
    if (m_pictureName.empty()) return;
    const std::array<int, 1> dirs{QM_Misc::kBitmapDir};
    const std::string path = QM_Misc::FindFileInDirectories(dirs, m_pictureName);
    if (!path.empty()) m_picture->Load(path);
}

void CSidebar::SetShownWidth(int w) {
    m_shownWidth = w;
    // With left 560, width 240 and w 100 the picture is drawn from x 700.
    m_drawX = m_left + m_width - w;
}
