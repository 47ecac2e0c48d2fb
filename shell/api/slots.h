// Slot checks for suite tables. A suite's operations sit at fixed byte offsets of the
// 32-bit table, so an operation's index in the table is its 32-bit offset divided by 4.
// Unused slots are explicit placeholders, so the indices hold on every platform.
#pragma once

#include <stddef.h>

#include "types.h"

typedef void(QV_API* QvUnusedSlot)(void);

#define QV_SLOT_CHECK(Suite, member, offset32)                                        \
    static_assert(offsetof(Suite, member) == ((offset32) / 4) * sizeof(QvUnusedSlot), \
                  #Suite "::" #member " must sit at byte " #offset32 " of the 32-bit table")
