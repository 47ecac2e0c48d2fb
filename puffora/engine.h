// The radial distortion engine: moves the anchors and direction points of every selected
// path radially about a centre, from a PufforaParams block.
#pragma once

#include "api/types.h"

// One run over the selection with the settings in `block` (a PufforaParams). A preview
// (`finalRun` 0) first undoes the previous preview, distorts, keeps the selection list and
// asks the host to redraw; a final run keeps a current preview as the result or distorts
// once more, and releases the selection list. Returns 0 or the code of the first failing
// host call; a failure releases the selection list.
QvErr pufforaEngine(void* block);
