// The collection's archive form: player, reserved, entry count and pair text, then the
// rebuild of the entries from the pair text.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "common/archive.h"
#include "common/card_data.h"
#include "common/collection.h"
#include "common/log.h"
#include "common/url_file.h"
#include "platform/ui/message_box.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = [] {
        QM_Misc::SetLogLevel(-1);  // nothing to the log file
        plat::setMessageBoxHook([](auto*, auto, auto, unsigned) { return std::optional<int>(1); });
        // Every other card is known, so rebuilds meet both kinds.
        for (int id = 0; id < kCardIdCount; id += 2)
            GetSpellHelpTable().SetAt(id, std::make_unique<CSpellHelpEntry>(id, "Card " + std::to_string(id), 3, 3));
        return true;
    }();
    (void)ready;
    CQmCollection c(false);
    auto ar = orv::Archive::ForLoading(std::string(reinterpret_cast<const char*>(data), size));
    try {
        c.Serialize(ar);
    } catch (const orv::ArchiveError&) {
        return 0;
    }
    if (c.GetEntryCount() < 0 || c.GetEntryCount() > kMaxCollectionEntries) __builtin_trap();
    for (int i = 0; i < c.GetEntryCount(); ++i) {
        const CCollectionEntry* e = c.GetEntry(i);
        if (!e->info || e->owned < 1 || e->owned > kMaxCollectionCopies || e->used != 0) __builtin_trap();
    }
    return 0;
}
