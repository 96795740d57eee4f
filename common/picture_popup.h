#pragma once
// CPictureDlg: a borderless popup that shows one picture through the imaging kit, sizes
// itself to the picture, centred in the work area on top, can draw an overlay picture
// over it, and closes itself after a number of seconds (timer 400) or on a click. It runs
// modally (closing ends it with 2) or modelessly (closing destroys its window).
#include <string>

#include "common/dib.h"
#include "common/imaging.h"
#include "platform/ui/dialog.h"

class CPictureDlg : public plat::Dialog {
public:
    static constexpr int kTemplateId = 202;
    static constexpr std::uintptr_t kCloseTimer = 400;

    // Everything empty, closing on a click, modeless.
    CPictureDlg();
    // A modal popup; the overlay is loaded when a path is given.
    CPictureDlg(const std::string& path, int seconds, bool closeOnClick, const std::string& overlayPath, int overlayX,
                int overlayY, plat::Window* parent);
    ~CPictureDlg() override;

    // Runs the modal popup; its result (2 when it closed itself).
    int DoModal();
    // Sets the same fields and shows the popup modelessly (a null parent: the
    // application's active window, which it stays over and goes to the taskbar with).
    bool Create(const std::string& path, int seconds, bool closeOnClick, const std::string& overlayPath, int overlayX,
                int overlayY, plat::Window* parent);
    // Kills timer 400; ends a modal popup with 2, destroys a modeless one's window unless
    // it is being destroyed already.
    void Close(bool destroying);

    bool IsOverlayLoaded() const { return m_overlayLoaded; }
    bool IsModalPopup() const { return m_modal; }
    const CImageViewer& GetViewer() const { return m_viewer; }

protected:
    bool onInitDialog() override;
    void onTimer(std::uintptr_t id) override;
    void onLButtonUp(plat::Point p, unsigned keys) override;
    void onDestroy() override;

private:
    void SetFields(const std::string& path, int seconds, bool closeOnClick, const std::string& overlayPath,
                   int overlayX, int overlayY, plat::Window* parent);
    static void PaintOverlay(void* user, plat::Dc& dc, const plat::Rect& view, const plat::Rect& clip);

    CDIB m_overlay;
    int m_overlayX = 0;
    int m_overlayY = 0;
    int m_seconds = 0;
    bool m_closeOnClick = true;
    bool m_modal = false;
    bool m_overlayLoaded = false;
    std::string m_path;
    plat::WindowHandle m_parent = 0;
    CImageViewer m_viewer;
};
