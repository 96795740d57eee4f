#include "common/notice.h"

#include "common/log.h"

namespace QM_Misc {
namespace {

// Passes text to one process-wide callback, or to the log while it is empty; the callback is never
// destroyed.
NoticeBox& Box() {
    static NoticeBox* box = new NoticeBox;
    return *box;
}

}  // namespace

void SetNoticeBox(NoticeBox box) { Box() = std::move(box); }

void ShowNotice(const std::string& text) {
    if (Box()) {
        Box()(text);
    } else {
        Log(text, 1);
    }
}

}  // namespace QM_Misc
