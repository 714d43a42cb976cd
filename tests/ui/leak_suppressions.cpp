// Under LeakSanitizer: fontconfig keeps a cache for the life of the process
// that it never frees, which is not a leak of ours.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
