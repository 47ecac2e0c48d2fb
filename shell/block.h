// Field access to a parameter block by 32-bit field index. Blocks mix integers and reals,
// so every access copies the bytes instead of reinterpreting the record.
#pragma once

#include <string.h>

#include "api/types.h"

enum { kQvNoField = -1 };

inline int32_t blockGetInt(const void* block, int32_t field) {
    int32_t value;
    memcpy(&value, static_cast<const unsigned char*>(block) + field * 4, 4);
    return value;
}

inline void blockSetInt(void* block, int32_t field, int32_t value) {
    memcpy(static_cast<unsigned char*>(block) + field * 4, &value, 4);
}

inline QvReal blockGetReal(const void* block, int32_t field) {
    QvReal value;
    memcpy(&value, static_cast<const unsigned char*>(block) + field * 4, 4);
    return value;
}

inline void blockSetReal(void* block, int32_t field, QvReal value) {
    memcpy(static_cast<unsigned char*>(block) + field * 4, &value, 4);
}

// Truncation toward zero into a 32-bit integer, held to the integer's range (NaN gives 0).
inline int32_t truncToInt(double value) {
    if (!(value == value)) return 0;
    if (value >= 2147483647.0) return 2147483647;
    if (value <= -2147483648.0) return -2147483647 - 1;
    return static_cast<int32_t>(value);
}
