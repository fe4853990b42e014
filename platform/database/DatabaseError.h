#pragma once

#include <stdexcept>
#include <string>

namespace keldrin {

// A failing database operation: the engine's message (and code when the engine
// gave one; -1 for errors of our own layer such as an unknown parameter name).
class DatabaseError : public std::runtime_error {
public:
    DatabaseError(const std::string& message, int code = -1) : std::runtime_error(message), code_(code) {}
    int code() const { return code_; }
    // Whether the engine found the file damaged or no database at all
    // (SQLITE_CORRUPT, SQLITE_NOTADB): the file cannot be trusted again.
    bool fileDamaged() const { return code_ >= 0 && ((code_ & 0xff) == 11 || (code_ & 0xff) == 26); }

private:
    int code_;
};

}  // namespace keldrin
