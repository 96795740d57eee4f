/*
 * Decodes JPEG and bitmap data into 5-5-5 surfaces and shows them in child windows, with buffers
 * and views kept in two tables under integer ids. A load leaves a buffer with either a finished
 * image or the raw file bytes, which the first paint, size query or image request then decodes. A
 * view stores its buffer's id rather than a pointer, and its window stores the view's id, so each
 * paint looks both up again and skips whatever is gone. A view must be defined before a paint
 * callback can be set on it.
 */
#include "common/imaging.h"

// jpeglib.h needs size_t and FILE declared first.
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>

#include <csetjmp>
#include <cstdlib>
#include <map>
#include <memory>

#include "common/dib.h"
#include "common/log.h"
#include "platform/core/window.h"
#include "platform/sys/files.h"

namespace {

// More scans than any encoder writes; a damaged progressive file could ask for thousands.
constexpr int kMaxJpegScans = 100;
// Limit for libjpeg's own working memory: 96 << 20 is 100,663,296 bytes. The output surface is
// allocated separately and does not count towards it.
constexpr long kMaxJpegMemory = 96L << 20;

bool Fail(std::string* error, std::string why) {
    if (error) *error = std::move(why);
    return false;
}

// Everything a decode owns lives in this heap object. A longjmp skips the destructors of locals in
// the frames it leaves, so the row buffer and the surface are members, released with the object
// whichever way DecodeJpeg returns.
struct JpegDecode {
    jpeg_decompress_struct info{};
    jpeg_error_mgr err{};
    jpeg_progress_mgr progress{};
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX] = {};
    std::vector<JSAMPLE> line;
    plat::Surface out;
    bool created = false;
};

JpegDecode* DecodeOf(j_common_ptr c) { return reinterpret_cast<JpegDecode*>(c->client_data); }

// libjpeg requires that error_exit does not return. The message is formatted first, while the
// decoder still holds the error's parameters, then control goes back to the setjmp in DecodeJpeg.
[[noreturn]] void OnJpegError(j_common_ptr c) {
    JpegDecode* d = DecodeOf(c);
    (*c->err->format_message)(c, d->message);
    std::longjmp(d->jump, 1);
}

void OnJpegMessage(j_common_ptr, int) {}  // warnings about damaged data: the picture decides

// libjpeg calls this repeatedly while it works, so a file is stopped on reaching scan 101 instead
// of after all its scans have been read.
void OnJpegProgress(j_common_ptr c) {
    auto* info = reinterpret_cast<j_decompress_ptr>(c);
    if (info->input_scan_number > kMaxJpegScans) {
        JpegDecode* d = DecodeOf(c);
        std::snprintf(d->message, sizeof d->message, "more than %d scans", kMaxJpegScans);
        std::longjmp(d->jump, 1);
    }
}

// The length is tested first, so empty or short data is simply not a match and no byte past the
// end is read.
bool IsJpeg(std::span<const std::uint8_t> b) { return b.size() >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF; }
bool IsBitmap(std::span<const std::uint8_t> b) { return b.size() >= 2 && b[0] == 'B' && b[1] == 'M'; }

// ---- Buffers and views ----

class ViewWindow;

// Either empty, pending (bytes set, no image) or decoded (image set, bytes released). A failed
// decode ends in the empty state.
struct Buffer {
    std::string file;
    std::string bytes;  // a defined picture waiting to be decoded
    bool pending = false;
    std::optional<plat::Surface> image;
};

struct View {
    std::unique_ptr<ViewWindow> window;
    int buffer = 0;
    IM_ViewPaintCallback callback;
    void* user = nullptr;
};

// Ids start at 1 and are never reused, so 0 matches no issued buffer. Map entries do not move when
// others are added, which keeps pointers from FindBuffer valid.
struct Kit {
    bool initialised = false;
    int nextView = 1;
    int nextBuffer = 1;
    std::map<int, Buffer> buffers;
    std::map<int, View> views;
};

Kit& TheKit() {
    // Kept for the whole run: view windows must not be torn down after the display.
    static Kit* kit = new Kit;
    return *kit;
}

void PaintView(int id, plat::Dc& dc, const plat::Rect& client);

// Holds only the view's id; a paint that arrives after the view's entry is erased finds nothing
// and draws nothing.
class ViewWindow : public plat::Window {
public:
    explicit ViewWindow(int view) : m_view(view) {}

protected:
    void onPaint(plat::Dc& dc) override { PaintView(m_view, dc, clientRect()); }
    bool isMouseTransparent() const override { return true; }

private:
    int m_view;
};

Buffer* FindBuffer(int id) {
    auto it = TheKit().buffers.find(id);
    return it == TheKit().buffers.end() ? nullptr : &it->second;
}

// Decodes a defined picture; a failure is logged once and leaves the buffer empty.
const plat::Surface* Decoded(Buffer& b) {
    if (b.pending) {
        // Cleared before decoding, so a damaged picture is tried and logged once and not again at
        // every repaint.
        b.pending = false;
        std::string why;
        b.image = DecodePictureFile(
            std::span(reinterpret_cast<const std::uint8_t*>(b.bytes.data()), b.bytes.size()), &why);
        if (!b.image) QM_Misc::Log("****GLITCH: picture " + b.file + " does not decode: " + why, 2);
        b.bytes.clear();
        b.bytes.shrink_to_fit();
    }
    return b.image ? &*b.image : nullptr;
}

void PaintView(int id, plat::Dc& dc, const plat::Rect& client) {
    auto it = TheKit().views.find(id);
    if (it == TheKit().views.end()) return;
    const View& v = it->second;
    if (Buffer* b = FindBuffer(v.buffer)) {
        if (const plat::Surface* image = Decoded(*b)) dc.blit(0, 0, *image, plat::Rop::SrcCopy);
    }
    // The callback may change the kit; take a copy.
    const IM_ViewPaintCallback callback = v.callback;
    // The view reference must not be used once the callback runs, because IM_FreeView would erase
    // the entry it refers to.
    void* user = v.user;
    if (callback) callback(user, dc, client, dc.clipBox());
}

std::optional<std::string> ReadPictureFile(const std::string& file) {
    const std::string full = CDIB::ResolvePath(file);
    if (full.empty()) return std::nullopt;
    return plat::readFile(full, kMaxPictureFileBytes);
}

// Built during static initialisation. IM_Init creates the kit, and since the kit is never deleted
// the exit handler still finds it.
struct KitLifetime {
    KitLifetime() {
        IM_Init();
        std::atexit(IM_DeInit);
    }
};
const KitLifetime g_kitLifetime;

}  // namespace

std::optional<plat::Surface> DecodeJpeg(std::span<const std::uint8_t> bytes, std::string* error) {
    if (!IsJpeg(bytes)) {
        Fail(error, "no JPEG signature");
        return std::nullopt;
    }
    auto d = std::make_unique<JpegDecode>();
    // The error handlers and client_data must be in place before jpeg_create_decompress, which can
    // already report an error. That call clears the rest of the struct, so the memory limit and
    // the progress monitor are set after it.
    d->info.err = jpeg_std_error(&d->err);
    d->err.error_exit = OnJpegError;
    d->err.emit_message = OnJpegMessage;
    d->info.client_data = d.get();
    // Returns 0 on the direct call and 1 when a handler jumps back. Keep locals with destructors
    // out of the stretch where libjpeg calls can jump.
    if (setjmp(d->jump)) {
        if (d->created) jpeg_destroy_decompress(&d->info);
        Fail(error, std::string("JPEG data does not decode: ") + d->message);
        return std::nullopt;
    }
    jpeg_create_decompress(&d->info);
    d->created = true;
    d->info.mem->max_memory_to_use = kMaxJpegMemory;
    d->progress.progress_monitor = OnJpegProgress;
    d->info.progress = &d->progress;
    jpeg_mem_src(&d->info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&d->info, TRUE);
    const std::int64_t w = d->info.image_width;
    const std::int64_t h = d->info.image_height;
    // Checked from the header alone, before the decoder allocates for the picture. 4096 x 2048 is
    // exactly 8,388,608 pixels and passes; 4096 x 4096 passes the side limits but fails the pixel
    // limit.
    if (w <= 0 || h <= 0 || w > kMaxKitPictureSide || h > kMaxKitPictureSide || w * h > kMaxKitPicturePixels) {
        jpeg_destroy_decompress(&d->info);
        Fail(error, "picture of " + std::to_string(w) + " x " + std::to_string(h) + " is too large");
        return std::nullopt;
    }
    // Greyscale and YCbCr files are converted too, so the first three samples of each pixel are
    // red, green and blue. A colour space libjpeg cannot convert ends in OnJpegError.
    d->info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&d->info);
    const int width = static_cast<int>(d->info.output_width);
    const int height = static_cast<int>(d->info.output_height);
    const int components = d->info.output_components;
    d->line.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(components));
    d->out = plat::Surface(width, height);
    while (d->info.output_scanline < d->info.output_height) {
        const int y = static_cast<int>(d->info.output_scanline);
        JSAMPROW rows[1] = {d->line.data()};
        // Prevents an endless loop if no row is delivered; jpeg_finish_decompress then reports the
        // missing rows as an error.
        if (jpeg_read_scanlines(&d->info, rows, 1) != 1) break;
        plat::Pixel555* out = d->out.row(y);
        const JSAMPLE* in = d->line.data();
        for (int x = 0; x < width; ++x, in += components) out[x] = plat::toPixel555(in[0], in[1], in[2]);
    }
    jpeg_finish_decompress(&d->info);
    jpeg_destroy_decompress(&d->info);
    // The surface is a member, not a local, so without the move it would be copied.
    return std::move(d->out);
}

std::optional<plat::Surface> DecodePictureFile(std::span<const std::uint8_t> bytes, std::string* error) {
    if (IsJpeg(bytes)) return DecodeJpeg(bytes, error);
    if (IsBitmap(bytes)) {
        CDIB dib;
        if (!dib.LoadFromFile(bytes, error)) return std::nullopt;
        return dib.ToSurface();
    }
    Fail(error, "neither a bitmap nor a JPEG file");
    return std::nullopt;
}

void IM_Init() { TheKit().initialised = true; }

// Empties the buffers but keeps their ids valid, and leaves the views alone. A second call does
// nothing.
void IM_DeInit() {
    Kit& kit = TheKit();
    if (!kit.initialised) return;
    kit.initialised = false;
    for (auto& [id, b] : kit.buffers) {
        (void)id;
        b = Buffer{};
    }
}

int IM_GetUniqueView() { return TheKit().nextView++; }

int IM_GetUniqueBuf() {
    Kit& kit = TheKit();
    const int id = kit.nextBuffer++;
    // Indexing creates the empty entry, so the id is known to FindBuffer at once. View ids, by
    // contrast, have no entry until IM_DefineView.
    kit.buffers[id];
    return id;
}

// The old picture is dropped before the new file is read, so a failed load leaves the buffer empty
// rather than showing the previous picture.
int IM_Load(int buffer, const std::string& file) {
    Buffer* b = FindBuffer(buffer);
    if (!b) return IM_ERR_NO_BUFFER;
    *b = Buffer{};
    if (file.empty()) return 0;
    b->file = file;
    const std::optional<std::string> bytes = ReadPictureFile(file);
    if (!bytes) return IM_ERR_OPEN;
    std::string why;
    b->image = DecodePictureFile(std::span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()), &why);
    if (!b->image) {
        QM_Misc::Log("****GLITCH: picture " + file + " does not decode: " + why, 2);
        return IM_ERR_FORMAT;
    }
    return 0;
}

// The file is read now but only its first bytes are checked. IM_DEFERRED therefore does not
// promise that the picture decodes; a damaged one shows up later as a log line and a null image.
int IM_DefineImage(int buffer, const std::string& file) {
    Buffer* b = FindBuffer(buffer);
    if (!b) return IM_ERR_NO_BUFFER;
    *b = Buffer{};
    b->file = file;
    std::optional<std::string> bytes = ReadPictureFile(file);
    if (!bytes) return IM_ERR_OPEN;
    const std::span<const std::uint8_t> head(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size());
    if (!IsJpeg(head) && !IsBitmap(head)) return IM_ERR_FORMAT;
    b->bytes = std::move(*bytes);
    b->pending = true;
    return IM_DEFERRED;
}

int IM_DefineView(plat::Window* window, int view, int buffer, int x, int y, int width, int height, int) {
    if (!window || !window->exists()) return IM_ERR_WINDOW;
    if (!FindBuffer(buffer)) return IM_ERR_NO_BUFFER;
    // Redefining an existing view keeps its paint callback and user pointer. A failed window
    // creation below erases the whole entry, callback included, and leaves this reference invalid.
    View& v = TheKit().views[view];
    v.buffer = buffer;
    // Without a size the view covers the window; the window's own edges clip it.
    const plat::Rect r = width > 0 && height > 0 ? plat::Rect::fromXywh(x, y, width, height)
                                                 : plat::Rect::fromXywh(0, 0, kMaxKitPictureSide, kMaxKitPictureSide);
    // The child window is reused only under the same parent; otherwise assigning a new one
    // destroys the old.
    if (v.window && v.window->exists() && v.window->parent() == window) {
        v.window->move(r);
    } else {
        v.window = std::make_unique<ViewWindow>(view);
        plat::CreateParams p;
        p.kind = plat::WindowKind::Child;
        p.parent = window;
        p.rect = r;
        p.visible = true;
        if (!v.window->create(p)) {
            TheKit().views.erase(view);
            return IM_ERR_WINDOW;
        }
    }
    v.window->invalidate(false);
    return 0;
}

int IM_SetViewPaintCB(int view, IM_ViewPaintCallback callback, void* user) {
    auto it = TheKit().views.find(view);
    if (it == TheKit().views.end()) return IM_ERR_NO_VIEW;
    it->second.callback = std::move(callback);
    it->second.user = user;
    if (it->second.window && it->second.window->exists()) it->second.window->invalidate(false);
    return 0;
}

void IM_FreeView(int view) {
    auto it = TheKit().views.find(view);
    if (it == TheKit().views.end()) return;
    // The entry is erased before the window goes, so anything that runs during its destruction no
    // longer finds the view.
    std::unique_ptr<ViewWindow> window = std::move(it->second.window);
    TheKit().views.erase(it);
    window.reset();  // destroys the child window if it still exists
}

// The pointer refers into the buffer and is valid only until that buffer is loaded or defined
// again, or the kit is shut down.
const plat::Surface* IM_GetImage(int buffer) {
    Buffer* b = FindBuffer(buffer);
    return b ? Decoded(*b) : nullptr;
}

// Asking for the size of a deferred picture decodes it completely.
int IM_SizeX(int buffer) {
    const plat::Surface* s = IM_GetImage(buffer);
    return s ? s->width() : 0;
}

int IM_SizeY(int buffer) {
    const plat::Surface* s = IM_GetImage(buffer);
    return s ? s->height() : 0;
}

CImageBuffer::CImageBuffer() : m_id(IM_GetUniqueBuf()) {}

bool CImageBuffer::Load(const std::string& path, bool define) {
    if (define) {
        const int r = IM_DefineImage(m_id, path);
        return r == 0 || r == IM_DEFERRED;
    }
    return IM_Load(m_id, path) == 0;
}

CImageViewer::CImageViewer() : m_view(IM_GetUniqueView()) {}

// The view goes first, so no window is left showing the buffer when the empty name frees its
// picture.
CImageViewer::~CImageViewer() {
    IM_FreeView(m_view);
    IM_Load(m_buffer.GetId(), "");
}

bool CImageViewer::DefineView(plat::Window* owner, CImageBuffer* buffer, const plat::Rect* rect, int options) {
    if (!owner) return false;
    m_owner = owner->handle();
    if (options != kKeepOptions) m_options = options;
    // A missing rectangle becomes an empty one, whose zero width makes IM_DefineView cover the
    // whole window.
    m_rect = rect ? *rect : plat::Rect{};
    if (!buffer) return true;
    if (!owner->exists()) return false;
    return IM_DefineView(owner, m_view, buffer->GetId(), m_rect.left, m_rect.top, m_rect.width(), m_rect.height(),
                         m_options) == 0;
}

// The view is defined before the file is read, so after a false result it may still exist with an
// empty buffer, painting only through its callback.
bool CImageViewer::View(plat::Window* owner, const std::string& path, const plat::Rect* rect, int options) {
    if (!DefineView(owner, &m_buffer, rect, options)) return false;
    return m_buffer.Load(path, true);
}
