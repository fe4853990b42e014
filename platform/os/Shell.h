#pragma once

#include <QString>

namespace keldrin {

// Opens documents and addresses with the user's default program.
class Shell {
public:
    virtual ~Shell() = default;
    // Starts the default handler for `target` (a file or an address) and returns
    // at once; false when no handler could be started.
    virtual bool open(const QString& target) = 0;
};

}  // namespace keldrin
