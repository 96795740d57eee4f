#pragma once
// The picture of a card or creature on the duel window. Every game piece owns one, made on
// first use by the duel window (the small card with its spell button, the minion picture
// with its creature button); the picture owns its on-screen button.
namespace plat {
class Window;
}

class CPicture {
public:
    virtual ~CPicture() = default;
    // Draws again at the stored position.
    virtual void Redraw(plat::Window* parent, int refresh, int flags) = 0;
    // Stores the position and draws.
    virtual void Draw(plat::Window* parent, int x, int y, int refresh, int flags) = 0;
};
