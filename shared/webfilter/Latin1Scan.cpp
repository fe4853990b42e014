/*
 * Finds "HTTP" in a byte buffer and cuts a buffer at its first NUL. Where SSE2 is available,
 * indexOfHttp checks 16 positions per step and uses a plain string search for the remaining tail.
 * sseMatchesTable checks that the SSE and table word-character masks agree for all 256 byte
 * values.
 */
#include "shared/webfilter/Latin1Scan.h"

#include <bit>
#include <cstring>
#include <string_view>

namespace keldrin {

namespace detail {

#if defined(__SSE2__)

bool sseMatchesTable()
{
    unsigned char bytes[256];
    for (int c = 0; c < 256; ++c)
        bytes[c] = static_cast<unsigned char>(c);
    // Four 64-byte blocks cover every byte value from 0 to 255.
    for (int block = 0; block < 4; ++block) {
        if (wordCharacterMaskBySse(bytes + 64 * block) != wordCharacterMaskByTable(bytes + 64 * block))
            return false;
    }
    return true;
}

#endif

}  // namespace detail

qsizetype indexOfHttp(QByteArrayView text)
{
    const auto* data = reinterpret_cast<const unsigned char*>(text.data());
    const qsizetype n = text.size();
    qsizetype i = 0;
#if defined(__SSE2__)
    // Positions holding "H" with "P" three further on, 16 at a time; each is then
    // compared whole.
    const __m128i h = _mm_set1_epi8('H');
    const __m128i p = _mm_set1_epi8('P');
    // The bound keeps the second load, 3 bytes further on, inside the buffer, and the "T" checks
    // stay inside it too.
    for (; i + 16 + 3 <= n; i += 16) {
        const __m128i first = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i)), h);
        const __m128i last = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i + 3)), p);
        // Each set bit marks a position with "H" there and "P" three bytes later; bits &= bits - 1
        // clears the lowest bit, so positions are checked in ascending order.
        for (unsigned bits = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(first, last))); bits != 0;
             bits &= bits - 1) {
            const qsizetype at = i + std::countr_zero(bits);
            if (data[at + 1] == 'T' && data[at + 2] == 'T')
                return at;
        }
    }
#endif
    // Every position before i has been checked, so the search starts at i and adds i back to the
    // offset it finds.
    const std::string_view rest(text.data() + i, static_cast<std::size_t>(n - i));
    const std::size_t found = rest.find("HTTP");
    return found == std::string_view::npos ? -1 : i + static_cast<qsizetype>(found);
}

QByteArrayView bytesBeforeNul(QByteArrayView text)
{
    // An empty view may have no data pointer, which memchr must not be given.
    if (text.isEmpty())
        return text;
    const void* nul = std::memchr(text.data(), 0, static_cast<std::size_t>(text.size()));
    return nul ? text.first(static_cast<const char*>(nul) - text.data()) : text;
}

}  // namespace keldrin
