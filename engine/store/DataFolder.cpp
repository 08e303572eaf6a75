#include "engine/store/DataFolder.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <system_error>

namespace engine {

namespace fs = std::filesystem;

namespace {

fs::path& Override()
{
    static fs::path folder;
    return folder;
}

const char* NonEmptyEnv(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value ? value : nullptr;
}

fs::path HomeFolder()
{
    if (const char* home = NonEmptyEnv("HOME")) {
        return home;
    }
    // A service or a stripped environment may run without HOME; the account's entry still names one.
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir && *entry->pw_dir) {
        return entry->pw_dir;
    }
    std::error_code ec;
    return fs::current_path(ec);
}

} // namespace

fs::path DataFolder(std::string_view appName)
{
    if (!Override().empty()) {
        return Override();
    }
    if (const char* folder = NonEmptyEnv("TESK_DATA_DIR")) {
        return folder;
    }
    const std::string app(appName);
    // The XDG base directory rules say a relative value is invalid and is to be ignored.
    if (const char* xdg = NonEmptyEnv("XDG_DATA_HOME"); xdg && fs::path(xdg).is_absolute()) {
        return fs::path(xdg) / app;
    }
    return HomeFolder() / ".local" / "share" / app;
}

void SetDataFolderOverride(fs::path folder)
{
    Override() = std::move(folder);
}

} // namespace engine
