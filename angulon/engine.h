// The anchor-point engine: rewrites the anchors and direction points of every selected
// path from an AngulonParams block.
#pragma once

#include "api/types.h"

// Runs one pass over the selection with the settings in `block` (an AngulonParams).
// A preview (`finalRun` 0) first undoes the previous preview, transforms, keeps the
// selection list and asks the host to redraw; a final run keeps a current preview as the
// result or transforms once more, and releases the selection list. Returns 0 or the code
// of the first failing host call; a failure releases the selection list.
QvErr angulonEngine(void* block);
