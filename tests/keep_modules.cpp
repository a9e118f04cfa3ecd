// Preloaded in sanitizer runs: makes dlclose a no-op, so that libraries the
// driver unloads at exit (Mesa's) are still mapped when LeakSanitizer looks,
// and their leaks are named by module (and suppressed in lsan.supp) instead
// of showing as "<unknown module>".

extern "C" int dlclose(void* /*handle*/) { return 0; }
