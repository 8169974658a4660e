// Under ThreadSanitizer: the vision library's image codecs load GDAL, whose own
// start-up takes two of its mutexes in both orders on one thread. That is
// inside the uninstrumented library, not in the workers under test.
#if defined(__SANITIZE_THREAD__)
extern "C" const char* __tsan_default_suppressions() { return "deadlock:libgdal.so\n"; }
#endif
