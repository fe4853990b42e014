/*
 * Turns the guard's command-line words into GuardOptions and stops at the first error, so error
 * holds only that one message.
 */
#include "guard/GuardOptions.h"

#include "shared/timerules/GuardCounters.h"

#include <QDir>

namespace keldrin::guard {

GuardOptions GuardOptions::parse(const QStringList& arguments)
{
    GuardOptions options;
    options.stateFolder = timerules::kDefaultGuardStateFolder;
    for (qsizetype i = 0; i < arguments.size() && options.error.isEmpty(); ++i) {
        QString argument = arguments[i];
        QString value;
        bool hasValue = false;
        // Only a word that starts with "--" and has something before its "=" is split:
        // "--state-dir=/x" gives argument "--state-dir" and value "/x", while "-h=1" stays whole
        // and is reported as unknown.
        if (const qsizetype equals = argument.indexOf(QLatin1Char('=')); argument.startsWith(QLatin1String("--")) && equals > 0) {
            value = argument.mid(equals + 1);
            argument = argument.left(equals);
            hasValue = true;
        }
        // Takes the folder from the split value, or else uses up the next word by advancing i,
        // then requires an absolute path and stores it cleaned, so "/var/lib//keldrin/" becomes
        // "/var/lib/keldrin".
        const auto folderValue = [&](QString& target) {
            if (!hasValue) {
                if (i + 1 >= arguments.size()) {
                    options.error = argument + QStringLiteral(" needs a folder");
                    return;
                }
                value = arguments[++i];
            }
            if (!QDir::isAbsolutePath(value)) {
                options.error = argument + QStringLiteral(" needs an absolute folder, not '") + value + QLatin1Char('\'');
                return;
            }
            target = QDir::cleanPath(value);
        };
        // A value on a flag, as in "--foreground=yes", falls through to the unknown-argument
        // error, which quotes the whole original word.
        if ((argument == QLatin1String("--help") || argument == QLatin1String("-h")) && !hasValue)
            options.help = true;
        else if (argument == QLatin1String("--foreground") && !hasValue)
            options.foreground = true;
        else if (argument == QLatin1String("--program-folder"))
            folderValue(options.programFolder);
        else if (argument == QLatin1String("--state-dir"))
            folderValue(options.stateFolder);
        else
            options.error = QStringLiteral("unknown argument '") + arguments[i] + QLatin1Char('\'');
    }
    return options;
}

}  // namespace keldrin::guard
