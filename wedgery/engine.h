// The slice generator: wedge slices between the anchors of every selected path and a
// centre, from a WedgeryParams block.
#pragma once

#include "api/types.h"

// Runs `repeats` passes over the selection with the settings in `block`. A preview
// (`finalRun` 0) first undoes the previous preview, makes the slices, keeps the selection
// list and asks the host to redraw; a final run keeps a current preview as the result or
// makes the slices once more, deletes the selected art when `deleteOriginal` is set and
// releases the selection list. Returns 0 or the code of the first failing host call; a
// failure releases the selection list and leaves the slices made so far.
QvErr wedgeryEngine(void* block);
