// Linked into the test programs that open stores themselves: while the environment asks for it
// (test_env.cpp; RealPasswordHashes turns it off), their hashes cost the least, as those of the
// tests' build of the server do.
#include <cstdlib>
#include <string_view>

#include "server/store.h"

namespace {

const bool kAsked = [] {
    orv_server::SetLowestPasswordHashCost([] {
        const char* cheap = std::getenv("ORV_TEST_CHEAP_PASSWORD_HASHES");
        return cheap && std::string_view(cheap) == "1";
    });
    return true;
}();

}  // namespace
