#include "platform/os/CleanEnvironment.h"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string_view>

#include <unistd.h>

extern char** environ;

namespace keldrin {

namespace {

constexpr std::array<std::string_view, 10> kKeptNames = {
    "DISPLAY",
    "XAUTHORITY",
    "HOME",
    "USER",
    "LOGNAME",
    "XDG_RUNTIME_DIR",
    "XDG_CONFIG_HOME",
    "XDG_CURRENT_DESKTOP",
    "XDG_SESSION_TYPE",
    "DBUS_SESSION_BUS_ADDRESS",
};
constexpr std::array<std::string_view, 2> kKeptLanguageNames = {"LANG", "LANGUAGE"};
constexpr std::string_view kPath = "PATH=/usr/local/bin:/usr/bin:/bin";
// Set on the new start with this process's id (which the start keeps): a
// start that still finds loader variables then knows it was made already.
constexpr std::string_view kRestartMark = "KELDRIN_CLEAN_START";

std::string_view nameOf(std::string_view entry)
{
    return entry.substr(0, entry.find('='));
}

std::string_view valueOf(std::string_view entry)
{
    const size_t equals = entry.find('=');
    return equals == std::string_view::npos ? std::string_view() : entry.substr(equals + 1);
}

bool isLoaderVariable(std::string_view name)
{
    return name.starts_with("LD_") || name == "GLIBC_TUNABLES" || name.starts_with("MALLOC_");
}

bool isKept(std::string_view name)
{
    for (std::string_view kept : kKeptNames) {
        if (name == kept)
            return true;
    }
    for (std::string_view kept : kKeptLanguageNames) {
        if (name == kept)
            return true;
    }
    return name.starts_with("LC_");
}

EnvironmentEntries currentEntries()
{
    EnvironmentEntries entries;
    for (char** entry = environ; entry && *entry; ++entry)
        entries.emplace_back(*entry);
    return entries;
}

std::string valueIn(const EnvironmentEntries& entries, std::string_view name)
{
    for (const std::string& entry : entries) {
        if (nameOf(entry) == name)
            return std::string(valueOf(entry));
    }
    return {};
}

std::string ownProgramPath()
{
    char path[4096];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return "/proc/self/exe";
    path[length] = '\0';
    return path;
}

}  // namespace

bool hasLoaderVariables(const EnvironmentEntries& entries)
{
    for (const std::string& entry : entries) {
        if (isLoaderVariable(nameOf(entry)))
            return true;
    }
    return false;
}

EnvironmentEntries cleanEnvironment(const EnvironmentEntries& entries)
{
    EnvironmentEntries clean;
    bool display = false;
    for (const std::string& entry : entries) {
        const std::string_view name = nameOf(entry);
        if (entry.find('=') == std::string::npos || !isKept(name))
            continue;
        // A name given twice counts once, as getenv() reads it (the first).
        bool seen = false;
        for (const std::string& kept : clean)
            seen = seen || nameOf(kept) == name;
        if (seen)
            continue;
        clean.push_back(entry);
        display = display || (name == "DISPLAY" && !valueOf(entry).empty());
    }
    clean.emplace_back(kPath);
    clean.emplace_back(display ? "QT_QPA_PLATFORM=xcb" : "QT_QPA_PLATFORM=offscreen");
    return clean;
}

std::string useCleanEnvironment(char** argv)
{
    const EnvironmentEntries current = currentEntries();
    EnvironmentEntries clean = cleanEnvironment(current);
    std::string report;
    if (hasLoaderVariables(current)) {
        const std::string pid = std::to_string(::getpid());
        if (valueIn(current, kRestartMark) != pid) {
            clean.push_back(std::string(kRestartMark) + "=" + pid);
            std::vector<char*> pointers;
            for (std::string& entry : clean)
                pointers.push_back(entry.data());
            pointers.push_back(nullptr);
            // By the file's own path, so the process keeps its name ("exe" otherwise).
            ::execve(ownProgramPath().c_str(), argv, pointers.data());
            report = std::string("cannot start again without the loader variables of the environment: ")
                + std::strerror(errno);
            clean.pop_back();
        } else {
            report = "the loader variables of the environment came back after a new start: running with them";
        }
    }
    // Replaced in place: nothing has read these yet (the loader variables, where
    // they are still set, have done their work already).
    ::clearenv();
    for (const std::string& entry : clean) {
        const std::string_view name = nameOf(entry);
        ::setenv(std::string(name).c_str(), std::string(valueOf(entry)).c_str(), 1);
    }
    // The C library reads the time zone again: the system's from now on.
    ::tzset();
    return report;
}

}  // namespace keldrin
