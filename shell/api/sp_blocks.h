#pragma once

#include "slots.h"
#include "types.h"

#define kQvBlocksSuite "SP Blocks Suite"
#define kQvBlocksSuiteVersion 2

typedef struct QvBlocksSuite {
    // Allocate `size` bytes named `debugName`; the caller frees them with FreeBlock.
    QvErr(QV_API* AllocateBlock)(size_t size, const char* debugName, void** block);
    // Free a block from AllocateBlock.
    QvErr(QV_API* FreeBlock)(void* block);
} QvBlocksSuite;

QV_SLOT_CHECK(QvBlocksSuite, AllocateBlock, 0);
QV_SLOT_CHECK(QvBlocksSuite, FreeBlock, 4);
