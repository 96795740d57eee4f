#include "common/connections_dlg.h"

#include <iterator>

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

void CConnectionsDlg::onFinalDestroy() {
    CPictureDlg::onFinalDestroy();
    if (m_deleteOnClose) delete this;
}
