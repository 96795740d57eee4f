// The leak checker's suppressions, linked into every test binary and, in the sanitizer build,
// into the programs the tests start, which may end through their own exit path.
// Leaks inside system libraries (display, sound, bus and font code keep one-time allocations
// for the life of the process) are not ours to mend.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig\n"
           "leak:libSDL2\n"
           "leak:libX11\n"
           "leak:libxcb\n"
           "leak:libdbus\n"
           "leak:libasound\n"
           "leak:libpulse\n"
           "leak:libglib\n"
           "leak:libgobject\n"
           "leak:libgio\n"
           "leak:libsecret\n";
}
