// Tables of rows, as filters hand them to the shell: `.items = qvRows(kItems)` names the
// table and its number of rows at once.
#pragma once

#include <stdint.h>

// The number of rows of a table.
template <class T, int32_t N>
constexpr int32_t qvCount(const T (&)[N]) {
    return N;
}

// A constant table: its rows and their number.
template <class T>
struct QvRows {
    const T* rows = nullptr;
    int32_t count = 0;

    const T& operator[](int32_t i) const { return rows[i]; }
    const T* begin() const { return rows; }
    const T* end() const { return rows + count; }
};

template <class T, int32_t N>
constexpr QvRows<T> qvRows(const T (&table)[N]) {
    return {table, N};
}
