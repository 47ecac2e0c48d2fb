// Length-prefixed and zero-terminated string conversions.
#include "host_strings.h"

#include <string.h>

uint32_t stringLength(const char* text) {
    uint32_t length = 0;
    while (text[length] != 0) ++length;
    return length;
}

// The text moves one byte to the right with memmove, since source and target overlap; the old
// terminator is overwritten and byte 0 takes the length, so "abc" becomes 3, 'a', 'b', 'c'. The
// length check comes before any byte changes.
unsigned char* toLengthPrefixed(char* text) {
    uint32_t length = stringLength(text);
    if (length >= 256) return nullptr;
    memmove(text + 1, text, length);
    unsigned char* result = reinterpret_cast<unsigned char*>(text);
    result[0] = static_cast<unsigned char>(length);
    return result;
}

char* fromLengthPrefixed(unsigned char* text) {
    uint32_t length = text[0];
    memmove(text, text + 1, length);
    text[length] = 0;
    return reinterpret_cast<char*>(text);
}

int32_t codeFromLengthPrefixed(const unsigned char* text) {
    uint32_t code = 0;
    // Each pass shifts one byte in from the left, so for the length-2 string "ab" the code holds
    // 'a' in the top byte, 'b' below it, then two zero bytes.
    for (uint32_t i = 1; i <= 4; ++i) code = (code << 8) | (i <= text[0] ? text[i] : 0u);
    return static_cast<int32_t>(code);
}

unsigned char* lengthPrefixedFromCode(int32_t code, unsigned char* text) {
    uint32_t bits = static_cast<uint32_t>(code);
    text[0] = 4;
    text[1] = static_cast<unsigned char>(bits >> 24);
    text[2] = static_cast<unsigned char>(bits >> 16);
    text[3] = static_cast<unsigned char>(bits >> 8);
    text[4] = static_cast<unsigned char>(bits);
    return text;
}

void copyString(char* target, const char* source, uint32_t size) {
    if (size == 0) return;
    uint32_t i = 0;
    // Size 0 writes nothing and size 1 gives an empty string; the loop stops one byte short of
    // size to leave room for the terminator.
    for (; i + 1 < size && source[i] != 0; ++i) target[i] = source[i];
    target[i] = 0;
}
