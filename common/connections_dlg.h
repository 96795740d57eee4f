#pragma once
// CConnectionsDlg: the picture shown while a connection is being made, the common
// "Connex" picture with the picture of the far end over it (the web browser, the deck
// editor, the lobby, a player or a server). It is never modal.
#include <string>

#include "common/picture_popup.h"

class CConnectionsDlg : public CPictureDlg {
public:
    enum Endpoint { kBrowser = 0, kDeckEditor = 1, kLobby = 2, kPlayer = 3, kServer = 4 };
    static constexpr const char* kCommonPicture = "bin\\bitmaps\\intrface\\connections\\Connex.bmp";
    static constexpr int kEndpointX = 6;
    static constexpr int kEndpointY = 121;

    // The far end's picture, or empty for an endpoint without one.
    static std::string EndpointPicture(int endpoint);

    // With deleteOnClose the object deletes itself when its window goes (made with new),
    // once Show has returned true; until then it is its maker's.
    CConnectionsDlg(int endpoint, bool deleteOnClose);

    // Shows the picture modelessly (a null parent: the main window); it closes itself
    // after `seconds` (0: never) or, with closeOnClick, on a click. False when its window
    // could not be made or closed while it was being shown (a click in its first second).
    bool Show(int seconds, bool closeOnClick, plat::Window* parent);

    // Shows a picture that deletes itself when its window goes: the handle of its window, or
    // 0 when it is not up (it could not be made, or it closed already).
    static plat::WindowHandle ShowSelfDeleting(int endpoint, int seconds, bool closeOnClick, plat::Window* parent);

    int GetEndpoint() const { return m_endpoint; }

protected:
    void onFinalDestroy() override;

private:
    int m_endpoint;
    bool m_deleteOnClose;
};
