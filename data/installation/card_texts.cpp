/*
 * Finds help texts by card id with a linear scan of two tables, where the first matching entry
 * wins and an id without an entry gives null.
 */
#include "data/installation/card_texts.h"

#include <iterator>

namespace orv::data {
namespace {

struct Text {
    int id;
    const char* text;
};

constexpr Text kCards[] = {
    {0, nullptr},
};

constexpr Text kMonsters[] = {
    {0, nullptr},
};

const char* find(const Text* begin, const Text* end, int id) {
    for (const Text* t = begin; t != end; ++t)
        if (t->id == id) return t->text;
    return nullptr;
}

}  // namespace

const char* cardHelpText(int id) { return find(std::begin(kCards), std::end(kCards), id); }
const char* monsterHelpText(int id) { return find(std::begin(kMonsters), std::end(kMonsters), id); }

}  // namespace orv::data
