// The loopback test server's library is not built with ThreadSanitizer, so its
// worker pool's own synchronisation is invisible to it and shows as races inside
// that library. Races with a frame of ours still halt the run.
extern "C" const char* __tsan_default_suppressions() { return "race:libcpp-httplib.so\n"; }
