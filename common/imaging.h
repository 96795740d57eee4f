#pragma once
// The imaging kit: pictures that are shown whole rather than combined pixel by pixel (card
// pictures, connection pictures, the victory and defeat pictures). Bitmap files (through
// CDIB, run-length ones too) and JPEG files, baseline or progressive, are recognised by
// their first bytes whatever the file is called, so ".bm_" files may hold either.
//
// The kit keeps image buffers and views by id: a buffer holds one picture, decoded at once
// (IM_Load) or when first needed (IM_DefineImage); a view shows a buffer in a rectangle of
// a window, through a child window of its own that lets the mouse through, and calls a
// paint callback after drawing the picture. CImageBuffer and CImageViewer wrap the ids.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "platform/gfx/dc.h"
#include "platform/gfx/surface.h"

namespace plat {
class Window;
}

// Largest picture the kit decodes: a JPEG header cannot ask for more.
constexpr int kMaxKitPictureSide = 4096;
constexpr std::int64_t kMaxKitPicturePixels = std::int64_t{1} << 23;

// Decodes a JPEG file into 5-5-5 pixels. Nothing, with the reason in `error`, for a file
// that is not a JPEG picture the decoder reads or that is too large.
std::optional<plat::Surface> DecodeJpeg(std::span<const std::uint8_t> bytes, std::string* error = nullptr);
// A bitmap or JPEG file, chosen by its first bytes.
std::optional<plat::Surface> DecodePictureFile(std::span<const std::uint8_t> bytes, std::string* error = nullptr);

// Kit results besides 0 (success).
constexpr int IM_DEFERRED = 1010;   // the picture is decoded when first needed
constexpr int IM_ERR_NO_BUFFER = 1001;
constexpr int IM_ERR_OPEN = 1002;     // the file cannot be read
constexpr int IM_ERR_FORMAT = 1003;   // not a picture the kit reads
constexpr int IM_ERR_WINDOW = 1004;   // no such window
constexpr int IM_ERR_NO_VIEW = 1005;

// Once per process; a static initialiser and an exit handler call them.
void IM_Init();
void IM_DeInit();
// Decodes the file into the buffer now; an empty name frees the buffer's picture. 0 on success.
int IM_Load(int buffer, const std::string& file);
// Attaches the file to the buffer, decoded when first needed: IM_DEFERRED on success.
int IM_DefineImage(int buffer, const std::string& file);
// Shows the buffer in a rectangle of the window (width or height 0: the whole window). 0 on success.
int IM_DefineView(plat::Window* window, int view, int buffer, int x, int y, int width, int height, int options);
// The picture's size; 0 when the buffer holds none (or it does not decode).
int IM_SizeX(int buffer);
int IM_SizeY(int buffer);
int IM_GetUniqueView();
int IM_GetUniqueBuf();
// Called after the view's picture is painted: the user data, the view's device context,
// the view rectangle (the view's own coordinates) and the part being painted.
using IM_ViewPaintCallback = std::function<void(void* user, plat::Dc& dc, const plat::Rect& view, const plat::Rect& clip)>;
int IM_SetViewPaintCB(int view, IM_ViewPaintCallback callback, void* user);
// Takes the view off its window.
void IM_FreeView(int view);
// The buffer's picture (decoded when needed), or null.
const plat::Surface* IM_GetImage(int buffer);

class CImageBuffer {
public:
    CImageBuffer();
    explicit CImageBuffer(int id) : m_id(id) {}

    int GetId() const { return m_id; }
    // define: attach the file for decoding later (success: 0 or IM_DEFERRED); otherwise
    // decode it now (success: 0).
    bool Load(const std::string& path, bool define);

private:
    int m_id;
};

class CImageViewer {
public:
    static constexpr int kDefaultOptions = 128;
    static constexpr int kKeepOptions = -1;

    CImageViewer();
    // Frees the buffer's picture and takes the view down.
    virtual ~CImageViewer();
    CImageViewer(const CImageViewer&) = delete;
    CImageViewer& operator=(const CImageViewer&) = delete;

    // False without an owner; stores the owner, the options (unless kKeepOptions) and the
    // rectangle (empty when none is given). With no buffer, true; false when the owner
    // has no window; otherwise the view is defined with the buffer.
    bool DefineView(plat::Window* owner, CImageBuffer* buffer, const plat::Rect* rect, int options);
    // DefineView with the viewer's own buffer, then the picture attached for decoding.
    bool View(plat::Window* owner, const std::string& path, const plat::Rect* rect, int options);

    int GetViewId() const { return m_view; }
    CImageBuffer& GetBuffer() { return m_buffer; }
    const plat::Rect& GetRect() const { return m_rect; }
    int GetOptions() const { return m_options; }

private:
    int m_view;
    plat::Rect m_rect;
    std::uint64_t m_owner = 0;  // the owner window's handle
    int m_options = kDefaultOptions;
    CImageBuffer m_buffer;
};
