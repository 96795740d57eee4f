#pragma once
// The deck editor's main window: 800 x 600, black, the player's collection in view.
#include <string>

#include "platform/core/window.h"
#include "platform/gfx/font.h"

class CQmCollection;

class CDeckEditorWnd : public plat::Window {
public:
    static constexpr int kWidth = 800;
    static constexpr int kHeight = 600;

    CDeckEditorWnd() = default;
    ~CDeckEditorWnd() override;

    // Centred with a title bar on a screen larger than 800 x 600 both ways; otherwise
    // filling the screen's corner as a popup. False when the window was not made.
    bool Create(const std::string& title, plat::Size screen, const CQmCollection* collection,
                const std::string& player);

    // Where and how the window goes on a screen of this size.
    static plat::CreateParams Placement(plat::Size screen);

    // Escape in the main window ends the program with exit code 18.
    virtual void OnEscape();

protected:
    void onPaint(plat::Dc& dc) override;
    bool onEraseBackground(plat::Dc& dc) override;

private:
    const CQmCollection* m_collection = nullptr;
    std::string m_player;
    plat::Font m_font{"Arial", 20, plat::Font::kBold};
};
