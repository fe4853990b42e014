#pragma once

#include "shared/skin/Skins.h"

#include <QList>
#include <QString>

namespace keldrin::config {

// The installed skins of the settings window's Skins panel: the files of the
// program folder's skins folder, which both programs read.
class SkinLibrary {
public:
    explicit SkinLibrary(QString folder) : folder_(std::move(folder)) {}

    const QString& folder() const { return folder_; }
    // One row per skin file, by file name.
    QList<SkinEntry> rows() const { return skinsIn(folder_); }

    // Installs the skin file at `source`: copies it into the skins folder
    // (replacing a file of the same name) with the pictures its style sheet
    // addresses by relative paths inside its own folder, so both programs
    // find it by its name. A file already in the folder is taken as it is.
    // nullopt (with `error`) when it is not a readable skin or cannot be copied.
    std::optional<SkinEntry> add(const QString& source, QString* error = nullptr) const;

    // Deletes the skin file at `path`; false when it could not be deleted.
    static bool remove(const QString& path);

private:
    QString folder_;
};

}  // namespace keldrin::config
