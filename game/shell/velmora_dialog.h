#pragma once
// Dialog bases of the game program: CVelmoraDialog, a screen that is a top-level dialog
// of its own (the duel window), and CBmpBackgroundDlg, a dialog painted with a picture
// and sized to it (the game message box, the connection and challenge dialogs, ...).
#include <string>

#include "common/sprite.h"
#include "game/shell/switchable_view.h"
#include "platform/gfx/dc.h"
#include "platform/ui/dialog.h"

class CVelmoraDoc;

class CVelmoraDialog : public plat::Dialog {
public:
    // The dialog is made hidden; the screen table shows it when it becomes current.
    CVelmoraDialog(plat::DialogTemplate t, CVelmoraDoc* document);

    CSwitchableView& GetSwitchableView() { return m_switch; }

    virtual void OnEnter() {}
    virtual void OnEscape() {}

    // Destroys the window, or deletes the object at once when it has none.
    void DestroyScreen();

protected:
    void onFinalDestroy() override;

private:
    CSwitchableDialogView m_switch;
};

class CBmpBackgroundDlg : public plat::Dialog {
public:
    static constexpr int kCentred = -1;

    // The picture is named below the home directory (an absolute path is taken as it is),
    // directly or by a string id. A null parent becomes the application's active window.
    CBmpBackgroundDlg(std::string picturePath, plat::DialogTemplate t, plat::Window* parent, int width, int height);
    CBmpBackgroundDlg(int pictureStringId, plat::DialogTemplate t, plat::Window* parent, int width, int height);

    // Where the window goes; kCentred for either centres it on its parent.
    void SetPosition(int x, int y);
    int GetX() const { return m_x; }
    int GetY() const { return m_y; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    const std::string& GetPicturePath() const { return m_path; }
    bool HasPicture() const { return m_picture.IsValid(); }
    plat::Window* GetParentWindow() const;

    // Modal and modeless runs with the parent as owner.
    int DoModal();
    bool Create();

protected:
    bool onInitDialog() override;
    void onPaint(plat::Dc& dc) override;
    // Drawing after the picture.
    virtual void PaintHook(plat::Dc&) {}

private:
    std::string m_path;
    int m_width;
    int m_height;
    int m_x = kCentred;
    int m_y = kCentred;
    plat::WindowHandle m_parent = 0;
    CSprite m_picture;
};
