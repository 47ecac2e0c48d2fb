// String routines for talking to the host, which takes length-prefixed strings (first byte
// the length, 0 to 255) in some places and zero-terminated strings in others. Each works
// in place on the caller's buffer.
#pragma once

#include "api/types.h"

// Bytes before the terminator.
uint32_t stringLength(const char* text);
// Zero-terminated to length-prefixed, in place. Returns the buffer, or null (buffer
// untouched) when the text is 256 bytes or longer. The buffer needs length + 1 bytes.
unsigned char* toLengthPrefixed(char* text);
// Length-prefixed to zero-terminated, in place; returns the buffer.
char* fromLengthPrefixed(unsigned char* text);
// The first four characters of a length-prefixed string as a code, first character in the
// most significant byte; characters beyond the length count as 0.
int32_t codeFromLengthPrefixed(const unsigned char* text);
// Length 4 and the code's four characters, most significant byte first (5 bytes).
unsigned char* lengthPrefixedFromCode(int32_t code, unsigned char* text);
// Copy at most size - 1 bytes of `source` and terminate.
void copyString(char* target, const char* source, uint32_t size);
