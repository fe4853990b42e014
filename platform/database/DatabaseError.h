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
    // Whether the connection cannot write or reach its files as it opened them
    // (SQLITE_PERM, SQLITE_READONLY, SQLITE_IOERR, SQLITE_CANTOPEN): a file beside
    // the database that this process may not write, a file removed under the
    // connection. Opening the connection again may cure it; the data is not damaged.
    bool connectionStale() const
    {
        const int primary = code_ & 0xff;
        return code_ >= 0 && (primary == 3 || primary == 8 || primary == 10 || primary == 14);
    }

private:
    int code_;
};

}  // namespace keldrin
