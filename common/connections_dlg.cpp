/*
 * Puts the far end's picture over the common one and leaves the window work to CPictureDlg. A
 * popup from ShowSelfDeleting() belongs to its maker until Show() succeeds and to its window
 * afterwards.
 */
#include "common/connections_dlg.h"

#include <iterator>
#include <memory>

std::string CConnectionsDlg::EndpointPicture(int endpoint) {
    static constexpr const char* kNames[] = {"2Browser", "2Cardwright", "2Velmora", "2Player", "2Server"};
    if (endpoint < 0 || endpoint >= static_cast<int>(std::size(kNames))) return {};
    return std::string("bin\\bitmaps\\intrface\\connections\\") + kNames[endpoint] + ".bmp";
}

CConnectionsDlg::CConnectionsDlg(int endpoint, bool deleteOnClose)
    : m_endpoint(endpoint), m_deleteOnClose(deleteOnClose) {}

bool CConnectionsDlg::Show(int seconds, bool closeOnClick, plat::Window* parent) {
    return Create(kCommonPicture, seconds, closeOnClick, EndpointPicture(m_endpoint), kEndpointX, kEndpointY, parent);
}

plat::WindowHandle CConnectionsDlg::ShowSelfDeleting(int endpoint, int seconds, bool closeOnClick,
                                                     plat::Window* parent) {
    auto popup = std::make_unique<CConnectionsDlg>(endpoint, true);
    // On failure the unique_ptr still owns the popup and deletes it on return.
    if (!popup->Show(seconds, closeOnClick, parent)) return 0;
    // Its window has it from here on.
    return popup.release()->handle();
}

void CConnectionsDlg::onFinalDestroy() {
    CPictureDlg::onFinalDestroy();
    // Has to stay last: the base class still needs the object, and no member may be touched
    // afterwards.
    if (m_deleteOnClose) delete this;
}
