#pragma once
// CCreatureButton: a creature's cell on screen, the minion picture's image with a label
// ("attack/armor") at its lower right. A click selects the creature in the bar that holds
// the button; a double click opens the creature's detail view. While a battle runs both
// do nothing.
#include <functional>
#include <string>

#include "common/bitmap_button.h"
#include "common/transparent_controls.h"
#include "platform/gfx/font.h"

class CMinionPicture;

class CCreatureButton : public CDIBButton {
public:
    static constexpr int kControlId = 2001;

    // Creates the button in the parent at (x, y), width x height, over the image.
    CCreatureButton(plat::Window& parent, CMinionPicture& picture, const std::string& label, int x, int y,
                    unsigned style, const CDIB& image, int width, int height);
    ~CCreatureButton() override;

    void SetLabel(const std::string& text);
    std::string GetLabel() const { return m_label.text(); }
    const CTransparentStatic& GetLabelControl() const { return m_label; }
    CMinionPicture& GetPicture() const { return m_picture; }

    // What a press asks of the duel window first: its information panel closes (the
    // detail view closes through the detail dialogs).
    static void SetInfoPanelCloser(std::function<void()> closer);
    static void CloseInfoPanel();

protected:
    void onLButtonDown(plat::Point p, unsigned keys) override;
    void onLButtonUp(plat::Point p, unsigned keys) override;
    void onLButtonDblClk(plat::Point p, unsigned keys) override;

private:
    CMinionPicture& m_picture;
    plat::Font m_font;
    CTransparentStatic m_label;
};
