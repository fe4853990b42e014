/*
 * Loads rule files. readRuleFile reads the whole file and throws RuleFileError with the path and
 * Qt's error text when opening or reading fails. Otherwise it passes the bytes to decodeRuleFile.
 */
#include "shared/webfilter/RuleFile.h"

#include "shared/TextLines.h"

#include <QFile>

namespace keldrin {

QStringList decodeRuleFile(const QByteArray& bytes)
{
    return decodeTextLines(bytes);
}

QStringList readRuleFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw RuleFileError(
            QStringLiteral("cannot read the rule file %1: %2").arg(path, file.errorString()).toStdString());
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw RuleFileError(
            QStringLiteral("cannot read the rule file %1: %2").arg(path, file.errorString()).toStdString());
    return decodeRuleFile(bytes);
}

}  // namespace keldrin
