// Routines on counted strings: a length byte, the characters, and a NUL
// that the length does not count.
#include "bridge.h"

#include <cstring>

namespace zantiq::bridge {

namespace {

// Only A to Z change, whatever the locale; a byte outside that range, such as an accented letter,
// compares as it stands.
char FoldCase(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

// Nothing is clipped here: the destination needs room for the count plus one, at most 256 bytes.
unsigned CountedToText(char* destination, const char* source)
{
    unsigned length = CountedLength(source);
    std::memcpy(destination, source + 1, length);
    destination[length] = '\0';
    return length;
}

unsigned CountedToField(char* destination, const char* source, std::size_t bytes)
{
    std::size_t length = CountedLength(source);
    // With 64 bytes, a count of 200 becomes 63, leaving the last byte for the NUL; 0 bytes would
    // wrap and clip nothing.
    if (length > bytes - 1)
        length = bytes - 1;
    std::memcpy(destination, source + 1, length);
    destination[length] = '\0';
    return static_cast<unsigned>(length);
}

char* AppendCounted(char* text, const char* source)
{
    std::size_t end = std::strlen(text);
    unsigned length = CountedLength(source);
    std::memcpy(text + end, source + 1, length);
    text[end + length] = '\0';
    return text;
}

int SameCounted(const char* first, const char* second)
{
    unsigned length = CountedLength(first);
    // Equal counts let one index run over both strings; two empty ones skip the loop and match.
    if (length != CountedLength(second))
        return 1;
    for (unsigned i = 1; i <= length; ++i) {
        if (FoldCase(first[i]) != FoldCase(second[i]))
            return 1;
    }
    return 0;
}

}  // namespace zantiq::bridge
