#pragma once
// The main window of the game program: an 800 x 600 borderless popup centred on the
// screen, parent of the screen views. It keeps the active view (the screen shown in it)
// and the document, and asks the document before it closes.
#include <string>

#include "platform/core/window.h"

class CVelmoraDoc;
class CVelmoraView;

class CVMMainFrame : public plat::Window {
public:
    static constexpr int kWidth = 800;
    static constexpr int kHeight = 600;

    CVMMainFrame() = default;

    // The window's make-up: 800 x 600 centred in the work area, a popup without caption
    // or border, double clicks delivered.
    virtual bool PreCreateWindow(plat::CreateParams& cp);
    // Creates the window, hidden.
    bool Create(const std::string& title);

    // The view shown in the frame; null when it has none or the view is gone. Setting a
    // visible view gives it the focus.
    CVelmoraView* GetActiveView() const;
    void SetActiveView(CVelmoraView* view);

    CVelmoraDoc* GetActiveDocument() const { return m_document; }
    void SetActiveDocument(CVelmoraDoc* document) { m_document = document; }

protected:
    // Closes only with the document's consent; the layer ends the program when the main
    // window goes.
    void onClose() override;
    // Re-enabled when a modal dialog over it closes: the active view hears of it once the
    // dialog has given the focus back.
    void onEnable(bool enabled) override;
    plat::LResult onAppMessage(plat::MsgId id, plat::WParam w, plat::LParam l) override;

private:
    plat::WindowHandle m_activeView = 0;
    CVelmoraDoc* m_document = nullptr;
};
