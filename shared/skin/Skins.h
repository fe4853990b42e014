#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace keldrin {

// Skins: files "*.acz" holding a Qt style sheet (UTF-8). Pictures lie beside
// the file and are addressed by relative paths in url(...), which are read
// relative to the skin's folder. A skin's name is its file name up to the
// first "." ("Ocean.blue.acz" is the skin "Ocean"); the empty name is the
// plain look.
struct SkinEntry {
    QString name;
    QString path;
};

inline const QString kSkinSuffix = QStringLiteral(".acz");

// The skin name of a file path: the file name up to its first ".".
QString skinNameOf(const QString& path);

// The skins of `folder` in the order of their file names; empty when the
// folder is missing.
QList<SkinEntry> skinsIn(const QString& folder);

// The file of the skin `name` in `folder`: the first file (by name) whose
// skin name equals `name` without regard to letter case. nullopt for the
// empty name, a name that could leave the folder, or no such file.
std::optional<QString> findSkin(const QString& folder, const QString& name);

// The text of the skin file at `path` as written. nullopt when it cannot be
// read or is not UTF-8 (then `error` says why).
std::optional<QString> readSkinText(const QString& path, QString* error = nullptr);

// The style sheet of the skin file at `path`, with every relative url(...)
// made absolute against the file's folder. nullopt when it cannot be read or
// is not UTF-8 (then `error` says why).
std::optional<QString> readSkinSheet(const QString& path, QString* error = nullptr);

// The relative picture paths a style sheet addresses with url(...), each once.
QStringList relativePictures(const QString& sheet);

// The style sheet of the skin `name` of `folder`; the empty text (the plain
// look) for the empty name, a missing skin or a file that cannot be read.
QString skinSheet(const QString& folder, const QString& name);

}  // namespace keldrin
