#pragma once
// CDIBButton: an owner-drawn push button painted from pictures (not owned): the normal
// picture, and the pressed picture while the button is checked or, with kShowPressed,
// held down.
#include "common/dib.h"
#include "platform/ui/button.h"

class CDIBButton : public plat::Button {
public:
    // Style bits.
    static constexpr unsigned kFrame3D = 1;        // a 3-D frame in the system colours
    static constexpr unsigned kBlackFrame = 2;     // a black one-pixel frame
    static constexpr unsigned kShowPressed = 4;    // the pressed look while held down
    static constexpr unsigned kSizeToPicture = 16; // the normal picture's size plus 6 each way

    CDIBButton() = default;
    // Creates the button at once; see Create.
    CDIBButton(plat::Window& parent, int id, int x, int y, unsigned style, const CDIB* normal, int width, int height,
               const CDIB* pressed);

    // A visible owner-drawn child at (x, y), width x height, or the normal picture's size
    // plus 6 with kSizeToPicture.
    bool Create(plat::Window& parent, int id, int x, int y, unsigned style, const CDIB* normal, int width, int height,
                const CDIB* pressed);
    // Moves to (x, y); a width or height of -1 keeps the current one.
    void MoveButton(int x, int y, int width, int height);

    void SetPictures(const CDIB* normal, const CDIB* pressed);
    void SetChecked(bool checked) { setChecked(checked); }
    bool IsChecked() const { return checked(); }
    unsigned GetButtonStyle() const { return m_style; }

protected:
    void drawItem(plat::DrawItem& item) override;

private:
    const CDIB* m_normal = nullptr;
    const CDIB* m_pressed = nullptr;
    unsigned m_style = 0;
};
