// Started by the account program starter's tests: writes who it runs as, where
// and with what to the file named by PROBE_OUT, then ends.
#include <cstdio>
#include <cstdlib>

#include <grp.h>
#include <unistd.h>

extern char** environ;

int main()
{
    const char* out = std::getenv("PROBE_OUT");
    if (out == nullptr)
        return 1;
    FILE* file = std::fopen(out, "w");
    if (file == nullptr)
        return 1;
    std::fprintf(file, "uid=%u/%u gid=%u/%u\n", getuid(), geteuid(), getgid(), getegid());
    gid_t groups[64];
    const int count = getgroups(64, groups);
    std::fprintf(file, "groups=");
    for (int i = 0; i < count; ++i)
        std::fprintf(file, "%u,", groups[i]);
    char cwd[4096];
    std::fprintf(file, "\ncwd=%s\nsid=%d pid=%d\n", getcwd(cwd, sizeof cwd) ? cwd : "?", getsid(0), getpid());
    for (char** variable = environ; *variable != nullptr; ++variable)
        std::fprintf(file, "env %s\n", *variable);
    std::fclose(file);
    return 0;
}
