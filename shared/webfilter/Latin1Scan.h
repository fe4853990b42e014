#pragma once

#include "shared/webfilter/ContainsWord.h"

#include <QByteArrayView>

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace keldrin {

// Whole-block scans of text read one character per byte (Latin-1), the form in
// which the proxy hands over what servers send. Each gives exactly what a
// byte-by-byte loop gives; where the processor has SSE2 it looks at 16 bytes
// per step.

// Bit i of the result is set when at[i] is a word character (isWordCharacter),
// for the 64 bytes from `at`, all of which must be readable.
inline std::uint64_t wordCharacterMask(const unsigned char* at);

// The position of the first "HTTP" (case-sensitive) in `text`, or -1.
qsizetype indexOfHttp(QByteArrayView text);

// `text` up to (not including) its first NUL byte.
QByteArrayView bytesBeforeNul(QByteArrayView text);

namespace detail {

inline std::uint64_t wordCharacterMaskByTable(const unsigned char* at)
{
    std::uint64_t mask = 0;
    for (int i = 0; i < 64; ++i)
        mask |= static_cast<std::uint64_t>(kLatin1WordCharacters[at[i]]) << i;
    return mask;
}

#if defined(__SSE2__)

// x <= limit, per unsigned byte.
inline __m128i atMost(__m128i x, unsigned char limit)
{
    return _mm_cmpeq_epi8(_mm_min_epu8(x, _mm_set1_epi8(static_cast<char>(limit))), x);
}

inline __m128i inRange(__m128i v, unsigned char low, unsigned char high)
{
    return atMost(_mm_sub_epi8(v, _mm_set1_epi8(static_cast<char>(low))), static_cast<unsigned char>(high - low));
}

inline __m128i equals(__m128i v, unsigned char c)
{
    return _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(c)));
}

// The word characters of the first 256 as ranges: the digits, the ASCII
// letters (either case), ª µ º and the letters from À to ÿ except × and ÷.
// Used only where they agree with the table for every byte (sseWordMaskUsable).
inline std::uint64_t wordCharacterMask16(const unsigned char* at)
{
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const __m128i digit = inRange(v, '0', '9');
    const __m128i letter = inRange(_mm_or_si128(v, _mm_set1_epi8(0x20)), 'a', 'z');
    const __m128i high = _mm_andnot_si128(_mm_or_si128(equals(v, 0xD7), equals(v, 0xF7)),
                                          _mm_cmpeq_epi8(_mm_max_epu8(v, _mm_set1_epi8(static_cast<char>(0xC0))), v));
    const __m128i signs = _mm_or_si128(equals(v, 0xAA), _mm_or_si128(equals(v, 0xB5), equals(v, 0xBA)));
    const __m128i word = _mm_or_si128(_mm_or_si128(digit, letter), _mm_or_si128(high, signs));
    return static_cast<std::uint32_t>(_mm_movemask_epi8(word)) & 0xFFFFu;
}

inline std::uint64_t wordCharacterMaskBySse(const unsigned char* at)
{
    return wordCharacterMask16(at) | wordCharacterMask16(at + 16) << 16 | wordCharacterMask16(at + 32) << 32
        | wordCharacterMask16(at + 48) << 48;
}

// Whether wordCharacterMaskBySse gives the table's answer for every byte.
bool sseMatchesTable();

inline bool sseWordMaskUsable()
{
    static const bool usable = sseMatchesTable();  // decided at first use, after start-up
    return usable;
}

#endif

}  // namespace detail

inline std::uint64_t wordCharacterMask(const unsigned char* at)
{
#if defined(__SSE2__)
    if (detail::sseWordMaskUsable())
        return detail::wordCharacterMaskBySse(at);
#endif
    return detail::wordCharacterMaskByTable(at);
}

}  // namespace keldrin
