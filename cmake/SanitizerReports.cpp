// Linked into every program of a sanitizer build. Each of them, also a helper that a test
// starts with an environment of its own, writes its reports into one folder of the build,
// which `make test-sanitize` checks after the run: a report fails the run even when the
// program that wrote it was a child whose exit status nobody looked at. Options given in
// the environment are read after these and add to them.

#define TIDEWARDEN_REPORT_OPTIONS "log_path=" TIDEWARDEN_SANITIZER_REPORTS "/report"

extern "C" {
__attribute__((used, visibility("default"))) const char *__asan_default_options()
{
    return TIDEWARDEN_REPORT_OPTIONS;
}
__attribute__((used, visibility("default"))) const char *__ubsan_default_options()
{
    return TIDEWARDEN_REPORT_OPTIONS;
}
// The list of suppressions used would itself be a report file.
__attribute__((used, visibility("default"))) const char *__lsan_default_options()
{
    return TIDEWARDEN_REPORT_OPTIONS ":print_suppressions=0";
}
// Qt's Wayland platform plugin leaves objects of libwayland-client for the process's end to
// take back; the library is not ours and not instrumented, so a leak reported wholly inside
// it says nothing of this code.
__attribute__((used, visibility("default"))) const char *__lsan_default_suppressions()
{
    return "leak:libwayland-client.so\n";
}
}
