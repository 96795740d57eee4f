#include "platform/backend/sdl/sdl_display.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/backend/backend.h"
#include "platform/backend/sdl/x11_connection.h"
#include "platform/core/app.h"
#include "platform/core/input.h"
#include "platform/core/keys.h"
#include "platform/core/window.h"
#include "platform/sys/dirs.h"
#include "platform/sys/instance_lock.h"
#include "platform/ui/clipboard.h"

namespace plat::sdl {

namespace {

int keyFromSdl(SDL_Keycode k) {
    if (k >= SDLK_a && k <= SDLK_z) return 'A' + (k - SDLK_a);
    if (k >= SDLK_0 && k <= SDLK_9) return '0' + (k - SDLK_0);
    if (k >= SDLK_F1 && k <= SDLK_F12) return key::F1 + (k - SDLK_F1);
    switch (k) {
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return key::Return;
        case SDLK_ESCAPE: return key::Escape;
        case SDLK_TAB: return key::Tab;
        case SDLK_BACKSPACE: return key::Back;
        case SDLK_SPACE: return key::Space;
        case SDLK_LEFT: return key::Left;
        case SDLK_RIGHT: return key::Right;
        case SDLK_UP: return key::Up;
        case SDLK_DOWN: return key::Down;
        case SDLK_HOME: return key::Home;
        case SDLK_END: return key::End;
        case SDLK_PAGEUP: return key::PageUp;
        case SDLK_PAGEDOWN: return key::PageDown;
        case SDLK_INSERT: return key::Insert;
        case SDLK_DELETE: return key::Delete;
        case SDLK_LSHIFT:
        case SDLK_RSHIFT: return key::Shift;
        case SDLK_LCTRL:
        case SDLK_RCTRL: return key::Control;
        case SDLK_LALT:
        case SDLK_RALT: return key::Alt;
        case SDLK_PAUSE: return key::Pause;
        case SDLK_CAPSLOCK: return key::CapsLock;
        case SDLK_NUMLOCKCLEAR: return key::NumLock;
        case SDLK_SCROLLLOCK: return key::ScrollLock;
        default: return 0;
    }
}

SDL_SystemCursor systemCursor(Cursor::Shape s) {
    switch (s) {
        case Cursor::Shape::Wait: return SDL_SYSTEM_CURSOR_WAIT;
        case Cursor::Shape::AppStarting: return SDL_SYSTEM_CURSOR_WAITARROW;
        case Cursor::Shape::Hand: return SDL_SYSTEM_CURSOR_HAND;
        case Cursor::Shape::IBeam: return SDL_SYSTEM_CURSOR_IBEAM;
        case Cursor::Shape::Cross: return SDL_SYSTEM_CURSOR_CROSSHAIR;
        default: return SDL_SYSTEM_CURSOR_ARROW;
    }
}

class SdlDisplay;
SdlDisplay* g_current = nullptr;

// A second display in the same process reuses SDL's video: SDL stays up
// until the process ends, because quitting it unloads the libraries it
// loaded at start while their blocks are still in use.
class SdlDisplay : public Display {
public:
    SdlDisplay(SDL_Window* w, SDL_Renderer* r, SDL_Texture* t, Size s, std::unique_ptr<InstanceLock> place)
        : window_(w), renderer_(r), texture_(t), size_(s), screen_(s.cx, s.cy), x11_(x11Display(w)),
          eventFd_(x11ConnectionFd(x11_)), place_(std::move(place)) {
        g_current = this;
        SDL_GetWindowPosition(window_, &home_.x, &home_.y);
        // Copy and paste reach the desktop's clipboard while a real window is up.
        setClipboardProvider({[] {
                                  std::string text;
                                  if (char* t = SDL_GetClipboardText()) {
                                      text = t;
                                      SDL_free(t);
                                  }
                                  return text;
                              },
                              [](const std::string& text) { SDL_SetClipboardText(text.c_str()); }});
    }
    ~SdlDisplay() override {
        if (g_current == this) g_current = nullptr;
        setClipboardProvider({});
        SDL_SetCursor(SDL_GetDefaultCursor());
        for (auto& [key, c] : cursors_) SDL_FreeCursor(c.second);
        SDL_DestroyTexture(texture_);
        SDL_DestroyRenderer(renderer_);
        SDL_DestroyWindow(window_);
    }

    const char* name() const override { return "sdl"; }
    Size screenSize() const override { return size_; }
    Rect workArea() const override { return {0, 0, size_.cx, size_.cy}; }
    // The screen is this window; the desktop is the monitor it is on.
    Size desktopSize() const override {
        SDL_DisplayMode mode{};
        const int index = SDL_GetWindowDisplayIndex(window_);
        if (index < 0 || SDL_GetDesktopDisplayMode(index, &mode) != 0 || mode.w <= 0 || mode.h <= 0) return size_;
        return {mode.w, mode.h};
    }
    // On X the loop waits on the server connection with its own descriptors
    // and timers, so an idle program sleeps; elsewhere SDL's events cannot be
    // polled and the loop looks on a short tick.
    int eventFd() const override { return eventFd_; }
    int maxWaitMs() const override { return eventFd_ >= 0 ? -1 : 10; }

    bool pumpEvents() override {
        bool any = false;
        SDL_Event e;
        for (;;) {
            while (SDL_PollEvent(&e)) {
                any = true;
                handle(e);
            }
            // Events Xlib read while waiting for a reply do not make the
            // connection readable again: take them before the loop sleeps.
            if (!x11EventsQueued(x11_)) break;
        }
        return any;
    }

    void present() override {
        updateWindowLook();
        screen_.fill(0);
        for (Window* t : topLevelWindows()) {
            if (!t->isVisible()) continue;
            const Surface* f = t->frame();
            if (!f) continue;
            const Rect r = t->rect().intersect(screen_.bounds());
            for (int y = r.top; y < r.bottom; ++y) {
                const Pixel555* src = f->row(y - t->rect().top) + (r.left - t->rect().left);
                Pixel555* dst = screen_.row(y) + r.left;
                std::copy(src, src + r.width(), dst);
            }
        }
        SDL_UpdateTexture(texture_, nullptr, screen_.data(), size_.cx * 2);
        // On a desktop smaller than the screen, the window the desktop made smaller (its full
        // screen) shows the screen from its top left corner, the rest off the desktop, as the
        // screen's windows lie. Otherwise the screen fills the window, whatever size a window
        // manager gave it (a maximise), so that every control stays in reach and every click
        // lands where it is drawn.
        int w = 0, h = 0;
        const bool cut = desktopSmallerThanScreen() && SDL_GetRendererOutputSize(renderer_, &w, &h) == 0 &&
                         (w < size_.cx || h < size_.cy);
        if (cut != cut_) {
            cut_ = cut;
            SDL_RenderSetLogicalSize(renderer_, cut ? 0 : size_.cx, cut ? 0 : size_.cy);
            if (cut) {
                SDL_RenderSetViewport(renderer_, nullptr);
                SDL_RenderSetScale(renderer_, 1.0f, 1.0f);
            }
        }
        const SDL_Rect whole{0, 0, size_.cx, size_.cy};
        SDL_RenderClear(renderer_);
        SDL_RenderCopy(renderer_, texture_, nullptr, cut ? &whole : nullptr);
        SDL_RenderPresent(renderer_);
    }

    void cursorChanged(const CursorPtr& c) override {
        const Cursor* cur = c.get();
        if (!cur) cur = standardCursor(Cursor::Shape::Arrow).get();
        auto it = cursors_.find(cur);
        if (it == cursors_.end()) {
            SDL_Cursor* sc = makeCursor(*cur);
            if (!sc) return;
            // Keep the cursor alive as long as SDL may show it.
            it = cursors_.emplace(cur, std::make_pair(c ? c : standardCursor(Cursor::Shape::Arrow), sc)).first;
        }
        SDL_SetCursor(it->second.second);
    }

    void minimizedChanged(Window&) override {
        if (restoring_) return;
        // The real window is the whole program: it goes to the taskbar once none of the
        // windows the user works in is on screen. The windows a minimised window owns went
        // with it, and a picture that takes no keyboard does not keep the program up alone:
        // either would leave a black window that a restore from the taskbar cannot reach.
        bool anyShown = false;
        for (Window* t : topLevelWindows()) anyShown = anyShown || (t->isVisible() && !t->isNoActivate());
        if (!anyShown) {
            if (mapped_) {
                SDL_MinimizeWindow(window_);
                minimizeAsked_ = true;
            }
        } else {
            bringBack();
        }
    }

    void windowShown(Window&) override { bringBack(); }

    SDL_Window* window() const { return window_; }

    // The whole window's picture, at the window's size.
    bool readBack(Surface& out) {
        SDL_RenderPresent(renderer_);
        int w = 0, h = 0;
        if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0 || w <= 0 || h <= 0) return false;
        std::vector<std::uint32_t> px(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
        // The rectangle is the window's: the read is clipped to it, wherever the viewport lies.
        const SDL_Rect all{0, 0, w, h};
        if (SDL_RenderReadPixels(renderer_, &all, SDL_PIXELFORMAT_ARGB8888, px.data(), w * 4) != 0) return false;
        out = Surface(w, h);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const std::uint32_t p = px[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)];
                out.set(x, y, toPixel555(static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF), static_cast<int>(p & 0xFF)));
            }
        }
        return true;
    }

private:
    void handle(const SDL_Event& e) {
        switch (e.type) {
            case SDL_QUIT: input::closeRequest(); break;
            case SDL_SYSWMEVENT:
                // The window manager changed the window's state: what it keeps is what to follow.
                if (x11StateChanged(window_, e.syswm.msg)) {
                    fullScreenKnown_ = false;
                    present();
                }
                break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) present();
                if (e.window.event == SDL_WINDOWEVENT_RESTORED) {
                    minimizeAsked_ = false;
                    // The desktop brought the program back: its minimised windows come back
                    // as one change. One at a time, the first (a hidden main window behind
                    // the duel) would find nothing shown yet and send the window back.
                    restoring_ = true;
                    for (Window* t : topLevelWindows()) {
                        if (t->isMinimized()) t->restore();
                    }
                    restoring_ = false;
                }
                break;
            case SDL_MOUSEMOTION: input::mouseMove({e.motion.x, e.motion.y}); break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                MouseButton b = MouseButton::Left;
                if (e.button.button == SDL_BUTTON_RIGHT) b = MouseButton::Right;
                else if (e.button.button == SDL_BUTTON_MIDDLE) b = MouseButton::Middle;
                else if (e.button.button != SDL_BUTTON_LEFT) break;
                input::mouseButton(b, e.type == SDL_MOUSEBUTTONDOWN, {e.button.x, e.button.y});
                break;
            }
            case SDL_MOUSEWHEEL: {
                int dy = e.wheel.y;
                if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) dy = -dy;
                input::mouseWheel(dy * 120, cursorPos());
                break;
            }
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                const int k = keyFromSdl(e.key.keysym.sym);
                if (k) input::key(k, e.type == SDL_KEYDOWN, e.key.repeat != 0);
                break;
            }
            case SDL_TEXTINPUT: input::text(e.text.text); break;
            default: break;
        }
    }

    bool desktopSmallerThanScreen() const {
        const Size desktop = desktopSize();
        return desktop.cx < size_.cx || desktop.cy < size_.cy;
    }

    // A window the user works in opened while the program is on the taskbar (a question): the
    // program comes back, on top, to show it.
    void bringBack() {
        if (mapped_ && (minimizeAsked_ || (SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED))) {
            minimizeAsked_ = false;
            SDL_RestoreWindow(window_);
        }
    }

    // Bordered while a frame window is up. Where the screen is the desktop's whole, an
    // unframed window (and a maximised one) lies over the whole desktop and above its panels,
    // as a full-screen window does under any window manager; on a larger desktop the screen is
    // a window of its own, which a maximised window already fills. The real window is shown
    // once the first of the program's windows is, in that window's look: a window manager
    // places a window by the look it is mapped in, and one changed later lands shifted by a
    // frame it no longer has, or keeps it. Minimised or not, the look follows the windows that
    // are up: the real window goes to the taskbar and comes back as it was. A border changed
    // while the window manager holds the window iconic, or is bringing it back, makes SDL wait
    // for the window to map and then give it the focus, a race that some window managers lose
    // (a window that comes back black and dead, or a refused focus). Nothing changes from the
    // moment the window is sent to the taskbar (SDL learns that it went only later) until it is
    // back; the next present after the restore catches up.
    void updateWindowLook() {
        bool anyUp = false, frameUp = false, maximizedUp = false;
        for (Window* t : topLevelWindows()) {
            if (!t->isShownFlag()) continue;
            anyUp = true;
            frameUp = frameUp || t->kind() == WindowKind::Frame;
            maximizedUp = maximizedUp || t->isMaximized();
        }
        App* app = App::instance();
        Window* main = app ? app->mainWindow() : nullptr;
        if (main && main->text() != title_) {
            title_ = main->text();
            SDL_SetWindowTitle(window_, title_.c_str());
        }
        if (main && main->handle() != iconOf_ && !main->icon().empty()) {
            iconOf_ = main->handle();
            setWindowIcon(main->icon());
        }
        if (!mapped_ && !anyUp) return;
        const Size desktop = desktopSize();
        const bool fullScreen = (maximizedUp || !frameUp) && desktop.cx <= size_.cx && desktop.cy <= size_.cy;
        if (!mapped_) {
            bordered_ = frameUp;
            SDL_SetWindowBordered(window_, bordered_ ? SDL_TRUE : SDL_FALSE);
            setFullScreen(fullScreen);
            SDL_ShowWindow(window_);
            // Up and with the focus, also over another program's full-screen window.
            x11BringForward(window_);
            mapped_ = true;
            fullScreenKnown_ = false;
            return;
        }
        if (minimizeAsked_ || (SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED)) return;
        if (frameUp != bordered_) {
            bordered_ = frameUp;
            SDL_SetWindowBordered(window_, bordered_ ? SDL_TRUE : SDL_FALSE);
            // The frame a window manager puts around a shown window grows from where the window
            // is, each its own way: the frame goes where a window framed from the start lies.
            if (bordered_ && !fullScreen_) x11PlaceFrameAt(window_, home_.x, home_.y);
        }
        // What was asked may not be what the window manager did (it dropped the state on its
        // way to the taskbar, or the player took it away): asked again, though not for ever of
        // a window manager that keeps refusing.
        if (!fullScreenKnown_) {
            fullScreenKnown_ = true;
            if (x11_) {
                fullScreen_ = x11IsFullScreen(window_);
                fullScreenRefusals_ = fullScreen_ == fullScreen ? 0 : fullScreenRefusals_ + 1;
                if (fullScreenRefusals_ > kFullScreenAsks) fullScreen_ = fullScreen;
            }
        }
        if (fullScreen != fullScreen_) setFullScreen(fullScreen);
    }

    void setFullScreen(bool on) {
        fullScreen_ = on;
        // A window that cannot change its size is refused the full screen of a smaller desktop
        // by some window managers: it may, while it covers the desktop.
        SDL_SetWindowResizable(window_, on && desktopSmallerThanScreen() ? SDL_TRUE : SDL_FALSE);
        // At the corner where no window manager runs; back home after.
        if (on) SDL_SetWindowPosition(window_, 0, 0);
        x11AskFullScreen(window_, on);
        if (!on) SDL_SetWindowPosition(window_, home_.x, home_.y);
    }

    void setWindowIcon(const Surface& icon) {
        const int w = icon.width(), h = icon.height();
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
        if (!s) return;
        for (int y = 0; y < h; ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(s->pixels) + y * s->pitch);
            for (int x = 0; x < w; ++x) row[x] = 0xFF000000u | argbOf(icon.at(x, y));
        }
        SDL_SetWindowIcon(window_, s);
        SDL_FreeSurface(s);
    }

    static std::uint32_t argbOf(Pixel555 p) {
        return (static_cast<std::uint32_t>(red555(p)) << 16) | (static_cast<std::uint32_t>(green555(p)) << 8) |
               static_cast<std::uint32_t>(blue555(p));
    }

    static SDL_Cursor* makeCursor(const Cursor& c) {
        if (c.shape != Cursor::Shape::Picture || c.image.empty()) return SDL_CreateSystemCursor(systemCursor(c.shape));
        const int w = c.image.width(), h = c.image.height();
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
        if (!s) return nullptr;
        for (int y = 0; y < h; ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(s->pixels) + y * s->pitch);
            for (int x = 0; x < w; ++x) {
                const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x);
                const bool opaque = i < c.opaque.size() ? c.opaque[i] != 0 : true;
                const Pixel555 p = c.image.at(x, y);
                row[x] = (opaque ? 0xFF000000u : 0u) | argbOf(p);
            }
        }
        SDL_Cursor* cur = SDL_CreateColorCursor(s, c.hotSpot.x, c.hotSpot.y);
        SDL_FreeSurface(s);
        return cur;
    }

    SDL_Window* window_;
    SDL_Renderer* renderer_;
    SDL_Texture* texture_;
    Size size_;
    Surface screen_;
    Point home_;            // where the window opened, and stands when not over the whole desktop
    bool mapped_ = false;   // shown once: the window manager has it
    bool bordered_ = true;
    bool fullScreen_ = false;
    bool fullScreenKnown_ = true;  // fullScreen_ is what the window manager keeps
    int fullScreenRefusals_ = 0;   // the window manager's answers unlike what was asked, in a row
    static constexpr int kFullScreenAsks = 3;
    bool minimizeAsked_ = false;   // sent to the taskbar, and not yet back
    bool cut_ = false;  // the window is smaller than the screen: shown 1:1 from its corner
    bool restoring_ = false;  // inside the desktop's restore
    std::string title_;
    WindowHandle iconOf_ = 0;  // the main window whose icon the real window shows
    void* x11_;
    int eventFd_;
    std::unique_ptr<InstanceLock> place_;  // this window's place on the desktop, while it lives
    std::map<const Cursor*, std::pair<CursorPtr, SDL_Cursor*>> cursors_;
};

// Two programs started on one desktop (two players, or the game and the deck editor) would
// both open centred, one hiding the other. Each window takes the first free place of a short
// cascade on its X display, held by a lock for as long as the window lives; the first one
// stays centred. The locks are the user's, not a per-user folder's: two players with
// folders of their own (ORVALIS_HOME) share the desktop all the same.
constexpr int kWindowPlaces = 8;
constexpr int kCascadeStep = 40;

std::unique_ptr<InstanceLock> takeWindowPlace(int& place) {
    const char* display = std::getenv("DISPLAY");
    const std::string prefix = std::string("window-place-") + (display ? display : "") + "-";
    const std::filesystem::path folder = desktopRuntimeDir();
    for (place = 0; place < kWindowPlaces; ++place) {
        auto lock = std::make_unique<InstanceLock>(prefix + std::to_string(place), folder);
        if (lock->held()) return lock;
        if (lock->state() == InstanceLock::State::Failed) break;  // no lock folder: stay centred
    }
    place = 0;
    return nullptr;
}

Point windowPosition(int place, Size size) {
    if (place == 0) return {SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED};
    SDL_Rect area{0, 0, 0, 0};
    if (SDL_GetDisplayUsableBounds(0, &area) != 0 || area.w <= 0 || area.h <= 0)
        return {SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED};
    const int x = area.x + std::max(0, (area.w - size.cx) / 2) + place * kCascadeStep;
    const int y = area.y + std::max(0, (area.h - size.cy) / 2) + place * kCascadeStep;
    return {std::min(x, area.x + std::max(0, area.w - size.cx)), std::min(y, area.y + std::max(0, area.h - size.cy))};
}

}  // namespace

std::unique_ptr<Display> createDisplay(std::string& error) {
    // The frame is drawn by the CPU and shown by the software renderer, so
    // SDL need not load a GL driver (tens of megabytes and a pool of threads)
    // to emulate the window's framebuffer. Decided when video starts; the
    // environment (SDL_FRAMEBUFFER_ACCELERATION, SDL_RENDER_DRIVER) still
    // chooses otherwise.
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
    SDL_SetHintWithPriority(SDL_HINT_RENDER_DRIVER, "software", SDL_HINT_DEFAULT);
    // The click that brings the window forward is a click in it, as the programs expect: SDL
    // would drop a press that comes with the focus, such as the first click on a window that
    // another program had the focus of.
    SDL_SetHintWithPriority(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1", SDL_HINT_DEFAULT);
    // Only the display the environment names: when its server is gone SDL would go on to a
    // driver without a window (off-screen), and the program would run unseen. A driver the
    // user names in SDL_VIDEODRIVER is used as asked.
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    if (!(asked && *asked)) {
        std::string drivers;
        if (const char* x = std::getenv("DISPLAY"); x && *x) drivers = "x11";
        if (const char* wl = std::getenv("WAYLAND_DISPLAY"); wl && *wl) drivers += drivers.empty() ? "wayland" : ",wayland";
        if (drivers.empty()) {
            error = "DISPLAY is not set";
            return nullptr;
        }
        SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = SDL_GetError();
        return nullptr;
    }
    const Size size = screenSizeFromEnvironment({800, 600});
    int place = 0;
    auto placeLock = windowPlacement() == WindowPlacement::Cascade ? takeWindowPlace(place) : nullptr;
    const Point at = windowPosition(place, size);
    // Hidden until the first of the program's windows shows, whose look it then takes.
    SDL_Window* w = SDL_CreateWindow("Orvalis", at.x, at.y, size.cx, size.cy, SDL_WINDOW_HIDDEN);
    if (!w) {
        error = SDL_GetError();
        return nullptr;
    }
    // The software renderer: one 800 x 600 upload per present needs no GPU,
    // and it behaves the same on a desktop and under a virtual X server.
    SDL_Renderer* r = SDL_CreateRenderer(w, -1, 0);
    if (!r) r = SDL_CreateRenderer(w, -1, SDL_RENDERER_SOFTWARE);
    SDL_Texture* t = r ? SDL_CreateTexture(r, SDL_PIXELFORMAT_RGB555, SDL_TEXTUREACCESS_STREAMING, size.cx, size.cy) : nullptr;
    if (!t) {
        error = SDL_GetError();
        if (r) SDL_DestroyRenderer(r);
        SDL_DestroyWindow(w);
        return nullptr;
    }
    SDL_RenderSetLogicalSize(r, size.cx, size.cy);
    // A display that goes away later ends the program as one that was never there.
    endProgramWhenConnectionBreaks(kNoDisplayExitCode);
    // A refused request is the window manager's doing (it unmapped a window a moment before
    // SDL gave it the focus, say): logged, and the program goes on with what it holds.
    logProtocolErrors();
    SDL_ShowCursor(SDL_ENABLE);
    SDL_StartTextInput();
    // The X events themselves too: the window manager's changes of the window's state.
    if (x11Display(w)) SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    return std::make_unique<SdlDisplay>(w, r, t, size, std::move(placeLock));
}

bool readBack(Surface& out) { return g_current && g_current->readBack(out); }

SDL_Window* currentWindow() { return g_current ? g_current->window() : nullptr; }

}  // namespace plat::sdl
