// Linked into the sanitizer builds of the programs only. Mesa's driver is unloaded at exit with
// blocks that the leak checker reports against no module, which would make every windowed run end
// in failure; the other sanitizer checks stay on.

extern "C" const char* __asan_default_options()
{
    return "detect_leaks=0";
}
