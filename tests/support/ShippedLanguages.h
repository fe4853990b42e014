#pragma once

#include "shared/language/LanguageFile.h"
#include "shared/widgets/WindowTranslator.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QWidget>

namespace keldrin::test {

// The language files shipped with the programs.
inline QStringList shippedLanguageFiles()
{
    const QDir folder(QStringLiteral(KELDRIN_DATA_DIR "/Language"));
    QStringList paths;
    for (const QString& name : folder.entryList({QStringLiteral("*.lng")}, QDir::Files, QDir::Name))
        paths << folder.filePath(name);
    return paths;
}

// Expects every translatable text of `window` in the section `section` of
// every shipped language file, and every text to have a component name. A
// missing text is reported as the line to add ("key=designed text").
inline void expectTranslatedEverywhere(QWidget* window, const QString& section)
{
    const QStringList unnamed = WindowTranslator::unnamed(window);
    EXPECT_TRUE(unnamed.isEmpty()) << "[" << section.toStdString() << "] texts without a component name:\n"
                                   << unnamed.join(QLatin1Char('\n')).toStdString();
    const QStringList files = shippedLanguageFiles();
    ASSERT_GE(files.size(), 3);
    for (const QString& path : files) {
        QString error;
        const std::optional<LanguageFile> file = LanguageFile::read(path, &error);
        ASSERT_TRUE(file) << error.toStdString();
        QStringList missing;
        for (const WindowTranslator::Text& text : WindowTranslator::texts(window)) {
            if (!file->text(section, text.key))
                missing << text.key + QLatin1Char('=') + QString(text.designed).replace(QLatin1Char('\n'), QStringLiteral("\\n"));
        }
        EXPECT_TRUE(missing.isEmpty()) << QDir(path).dirName().toStdString() << " lacks in [" << section.toStdString()
                                       << "]:\n"
                                       << missing.join(QLatin1Char('\n')).toStdString();
    }
}

}  // namespace keldrin::test
