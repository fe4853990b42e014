// keldrin_autostart_entry PROGRAM: prints the autostart entry that starts the
// enforcer PROGRAM at every log-on (run by the install for the program
// folder's kdnwatch.desktop, the text zrnkd's start-up registration writes).

#include "config/profile/StartupRegistration.h"

#include <QFile>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s PROGRAM\n", argv[0]);
        return 2;
    }
    const QByteArray entry = keldrin::config::autostartEntryText(QFile::decodeName(argv[1])).toUtf8();
    return std::fwrite(entry.constData(), 1, static_cast<size_t>(entry.size()), stdout)
                == static_cast<size_t>(entry.size())
            && std::fflush(stdout) == 0
        ? 0
        : 1;
}
