// The path cutting engine: cuts every selected path into two-anchor pieces from a
// FissuraParams block.
#pragma once

#include "api/types.h"

// Runs one pass over the selection with the settings in `block` (a FissuraParams).
// A preview (`finalRun` 0) first undoes the previous preview, makes the pieces, keeps the
// selection list and asks the host to redraw; a final run keeps a current preview as the
// result or makes the pieces once more, deletes the selected art when `deleteOriginal` is
// set and releases the selection list. Returns 0 or the code of the first failing host
// call; a failure releases the selection list and leaves the pieces made so far.
QvErr fissuraEngine(void* block);
