// Field access to a parameter block by 32-bit field index. Blocks mix integers and reals,
// so every access copies the bytes instead of reinterpreting the record.
#pragma once

#include <string.h>

#include "api/types.h"

enum { kQvNoField = -1 };

// What a block field holds; the dialog reads and writes it by this kind.
enum QvFieldKind {
    kQvFieldInt = 1,  // int32_t: integers, 0/1 switches, popup entries
    kQvFieldReal,     // QvReal
};

// One member of a parameter block, for the check of a filter's tables against its block.
typedef struct QvBlockField {
    const char* name;
    int32_t index;  // first 32-bit field
    int32_t count;  // 32-bit fields: 1, or the array's length
    uint8_t kind;   // QvFieldKind
} QvBlockField;

template <class T>
struct QvFieldKindOf;
template <>
struct QvFieldKindOf<int32_t> {
    static constexpr uint8_t value = kQvFieldInt;
};
template <>
struct QvFieldKindOf<QvReal> {
    static constexpr uint8_t value = kQvFieldReal;
};
template <class T, int32_t N>
struct QvFieldKindOf<T[N]> {
    static constexpr uint8_t value = QvFieldKindOf<T>::value;
};

// A QvBlockField row for `member` of the block record `Block`, read off its declaration.
// clang-format off
#define QV_BLOCK_FIELD(Block, member)                            \
    {                                                            \
        #member,                                                 \
        static_cast<int32_t>(offsetof(Block, member) / 4),       \
        static_cast<int32_t>(sizeof(Block::member) / 4),         \
        QvFieldKindOf<decltype(Block::member)>::value            \
    }
// clang-format on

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
