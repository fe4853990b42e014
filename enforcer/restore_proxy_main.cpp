// keldrin-restore-proxy: puts the desktop proxy setting of the account running
// it back as it was before kdnwatch's filter set it (the GSettings keys,
// kioslaverc, the environment.d file; kept in
// ~/.config/keldrin/desktop-proxy-before.json), then ends. The package's
// removal runs it for each account that has such a file, once its enforcer has
// ended: a setting left pointing at the enforcer's proxy would leave the
// account's browsers without a way out. An account gains nothing by running
// it: the setting is its own, and a running enforcer sets it again.

#include "platform/os/LinuxDesktopProxy.h"

#include <cstdio>

int main()
{
    keldrin::LinuxDesktopProxy proxy(keldrin::LinuxDesktopProxy::ofThisAccount());
    const keldrin::DesktopProxyResult result = proxy.restore();
    keldrin::LinuxDesktopProxy::waitForWrites();
    for (const QString& place : result.changed)
        std::printf("keldrin-restore-proxy: put back %s\n", qPrintable(place));
    for (const QString& error : result.errors)
        std::fprintf(stderr, "keldrin-restore-proxy: %s\n", qPrintable(error));
    return result.ok() ? 0 : 1;
}
