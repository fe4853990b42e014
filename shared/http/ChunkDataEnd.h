#pragma once

#include <cstddef>
#include <cstdint>

namespace keldrin {

// Checks that the data of every chunk of a chunked body is followed by exactly
// CR LF. http_parser takes any two bytes there, while a server or browser may
// read them otherwise, so the two ends of the proxy would frame the body
// differently. Fed from the parser's callbacks of one message; the bytes after a
// chunk's data may arrive in a later feed (resume()).
class ChunkDataEnd {
public:
    // A new message.
    void reset()
    {
        chunked_ = false;
        remaining_ = 0;
        matched_ = 2;
    }
    // on_chunk_header: a chunk of `size` data bytes starts.
    void chunkStarts(std::uint64_t size)
    {
        chunked_ = true;
        remaining_ = size;
        matched_ = 2;
    }
    // on_body: `length` data bytes at `at`; `end` is the end of the fed bytes.
    // False when a byte after the chunk's data (up to `end`) is not CR LF.
    bool data(const char* at, std::size_t length, const char* end)
    {
        if (!chunked_)
            return true;
        remaining_ -= length <= remaining_ ? length : remaining_;
        if (remaining_ > 0)
            return true;
        matched_ = 0;
        return resume(at + length, end);
    }
    // At the start of a feed: checks the bytes after a chunk's data that the
    // previous feed did not hold. False on any but CR LF.
    bool resume(const char* at, const char* end)
    {
        static constexpr char kCrLf[] = "\r\n";
        for (; matched_ < 2 && at < end; ++at, ++matched_) {
            if (*at != kCrLf[matched_])
                return false;
        }
        return true;
    }

private:
    bool chunked_ = false;
    std::uint64_t remaining_ = 0;
    int matched_ = 2;  // bytes of the CR LF after a chunk's data checked so far
};

}  // namespace keldrin
