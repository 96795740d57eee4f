// Linked into every test binary: the environment the tests expect, so a test
// run by hand behaves as under ctest. The leak checker's suppressions are in
// lsan_suppressions.cpp beside it.
#include <cstdlib>

namespace {

struct TestEnvironment {
    TestEnvironment() {
        // Values already set by the caller win.
        setenv("ORVALIS_VIDEO", "headless", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        // Password hashes at the lowest cost (server/store.cpp): the servers the tests start
        // inherit it. The few tests that time a hash turn it off (RealPasswordHashes).
        setenv("ORV_TEST_CHEAP_PASSWORD_HASHES", "1", 0);
#ifdef ORV_TEST_DATA_ROOT
        setenv("ORVALIS_DATA_ROOT", ORV_TEST_DATA_ROOT, 0);
#endif
    }
};
const TestEnvironment testEnvironment;

}  // namespace
