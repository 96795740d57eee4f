#pragma once
// Views painted with a background picture: CBmpBackgroundView, a form (a child dialog
// with its controls) under a picture, optionally drawn through an off-screen buffer, and
// CVelmoraView, the 800 x 600 screen view of the main frame with an optional side panel
// picture at the right edge; the base of the splash, login, contents and lobby screens.
//
// A picture that cannot be loaded is reported once (a box and a log line) and not tried
// again until the view's pictures are released; a report that falls due while painting
// waits until the paint is over.
#include <memory>
#include <string>
#include <vector>

#include "common/sprite.h"
#include "game/shell/switchable_view.h"
#include "platform/gfx/dc.h"
#include "platform/gfx/surface.h"
#include "platform/ui/dialog.h"

class CVelmoraDoc;

class CBmpBackgroundView : public plat::Dialog {
public:
    // backgroundStringId names the picture's path (below the home directory) in the string
    // table; an id without text means no picture.
    CBmpBackgroundView(int backgroundStringId, plat::DialogTemplate form, bool memoryDc, int width, int height);
    ~CBmpBackgroundView() override;

    // After the window exists: the picture, the size (the picture's once it is loaded),
    // the off-screen buffer when asked for, and the place: centred on the parent.
    virtual void OnInitialUpdate();

    // Loads the background when none is held and the path is not empty.
    void LoadBackSprite();
    void FreeBackSprite();
    bool HasBackSprite() const { return m_back != nullptr; }
    const std::string& GetBackgroundPath() const { return m_backPath; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    bool HasMemoryDc() const { return !m_memory.empty(); }

    CVelmoraDoc* GetDocument() const { return m_document; }
    void SetDocument(CVelmoraDoc* document) { m_document = document; }

protected:
    // Drawing after the background, into the same target (the buffer when there is one).
    virtual void PaintHook(plat::Dc&) {}
    virtual void OnDraw(plat::Dc& dc);
    void onPaint(plat::Dc& dc) override;
    // A form on a screen never ends as a dialog does.
    void onOK() override {}
    void onCancel() override {}
    plat::LResult onAppMessage(plat::MsgId id, plat::WParam w, plat::LParam l) override;

    // Loads a picture named below the home directory; a failure is reported once through
    // the picture-error routine with the context text and remembered in `failed`.
    std::unique_ptr<CSprite> LoadViewPicture(const std::string& path, int width, int height, const char* context,
                                             bool& failed);

private:
    void FlushPictureErrors();

    std::string m_backPath;
    int m_width;
    int m_height;
    std::unique_ptr<CSprite> m_back;
    bool m_backFailed = false;
    bool m_wantMemoryDc;
    plat::Surface m_memory;
    CVelmoraDoc* m_document = nullptr;
    bool m_painting = false;
    std::vector<std::pair<std::string, std::string>> m_pendingErrors;  // path, context
};

class CVelmoraView : public CBmpBackgroundView {
public:
    static constexpr int kWidth = 800;
    static constexpr int kHeight = 600;
    static constexpr int kPanelWidth = 223;
    static constexpr int kNoPanel = -1;

    // panelStringId: the side panel's path in the string table, or kNoPanel.
    CVelmoraView(int backgroundStringId, plat::DialogTemplate form, int panelStringId, bool memoryDc);

    CSwitchableView& GetSwitchableView() { return m_switch; }

    // The screen's keys and its consent to be left; screens override them.
    virtual void OnEnter() {}
    virtual void OnEscape() {}
    virtual bool CanLeave() { return true; }
    // The frame takes input again: a modal dialog over it has closed and put the focus back.
    virtual void OnReactivated() {}
    // Frees the background and panel pictures; the next paint loads them again.
    virtual void Release();

    void OnInitialUpdate() override;

    void LoadPanelSprite();
    void FreePanelSprite();
    bool HasPanelSprite() const { return m_panel != nullptr; }
    const std::string& GetPanelPath() const { return m_panelPath; }

    // The window as a screen: a hidden child of the main window, without a border.
    bool CreateScreenWindow(plat::Window& parent, int childId);
    // Destroys the window, or deletes the object at once when it has none.
    void DestroyScreen();

protected:
    void PaintHook(plat::Dc& dc) override;
    void onFinalDestroy() override;

    // Gives a button of the form its up and down pictures (the bitmap resources named after
    // its text with "U" and "D" behind it) and puts it at `place`, on top of its siblings.
    // A button without pictures is logged and still placed, so it can be clicked.
    void AttachPictureButton(int controlId, const plat::Rect& place);

private:
    CSwitchableFormView m_switch;
    std::string m_panelPath;
    std::unique_ptr<CSprite> m_panel;
    bool m_panelFailed = false;
};
