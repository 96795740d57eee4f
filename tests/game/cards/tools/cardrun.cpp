// cardrun --list: prints the card list by category with the classes built so far.
// cardrun --case NAME [--seats 1,2] [--dump]: plays one named harness case from each given
// seat and prints each seat's final state hash ("seat N HASH", 16 hex digits); --dump also
// prints each seat's final state dump. Exit 0 when every probe held and the seats agree,
// 1 when not (the failures go to standard error), 2 on a usage error.
#include <cinttypes>
#include <cstdio>
#include <string>
#include <vector>

#include "card_harness.h"
#include "game/cards/card_factory.h"

namespace {

int Usage() {
    std::fprintf(stderr, "usage: cardrun --list\n"
                         "       cardrun --case NAME [--seats 1,2] [--dump]\n"
                         "  NAME   a harness case:");
    for (const std::string& name : card_harness::CaseNames()) {
        std::fprintf(stderr, " %s", name.c_str());
    }
    std::fprintf(stderr, "\n  --seats  the seats to play from, 1, 2 or 1,2 (the default)\n");
    return 2;
}

bool ParseSeats(const std::string& text, std::vector<int>& seats) {
    seats.clear();
    if (text == "1" || text == "2") {
        seats.push_back(text[0] - '0');
    } else if (text == "1,2" || text == "2,1") {
        seats = {text[0] - '0', text[2] - '0'};
    } else {
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::string(argv[1]) == "--list") {
        std::fputs(FormatCardList().c_str(), stdout);
        return 0;
    }
    std::string name;
    std::vector<int> seats{1, 2};
    bool dump = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--case" && i + 1 < argc) {
            name = argv[++i];
        } else if (arg == "--seats" && i + 1 < argc) {
            if (!ParseSeats(argv[++i], seats)) return Usage();
        } else if (arg == "--dump") {
            dump = true;
        } else {
            return Usage();
        }
    }
    const card_harness::CaseMaker* maker = name.empty() ? nullptr : card_harness::FindCase(name);
    if (!maker) return Usage();
    const card_harness::CaseReport report = card_harness::RunCase((*maker)(), seats);
    for (const card_harness::SeatRun& run : report.runs) {
        const std::uint64_t hash = run.hashes.empty() ? 0 : run.hashes.back();
        std::printf("seat %d %016" PRIx64 "\n", run.seat, hash);
        if (dump && !run.dumps.empty()) std::printf("%s", run.dumps.back().c_str());
    }
    if (!report.ok()) {
        std::fprintf(stderr, "%s", report.Text().c_str());
        return 1;
    }
    return 0;
}
