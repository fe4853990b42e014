#pragma once

#include <QString>

#include <stdexcept>

namespace keldrin {

class FileReplacementError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Puts the file `replacement` (beside `target`, on the same file system) in
// the place of `target`: it gets the target's owner, group and permission
// bits, is synced to the disk, and is renamed over the target. A process that
// holds the old file open keeps reading it; anyone who opens the name
// afterwards gets the new file whole. Throws FileReplacementError (naming the
// target and the reason) and removes `replacement` when any step fails; the
// target then stays as it was.
void replaceKeepingOwnerAndMode(const QString& replacement, const QString& target);

}  // namespace keldrin
