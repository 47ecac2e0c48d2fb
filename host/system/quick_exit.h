// Ending the program once its work is done.
#pragma once

namespace qv::sys {

// Flushes the standard streams and ends the process with `code` at once, without
// destructors: a large document is hundreds of thousands of allocations, and freeing them
// one by one takes longer than writing the document did, while the system takes the
// whole address space back in one step. Call it only when nothing is left to finish:
// outputs written and closed, temporary files gone, plug-ins shut down.
//
// In builds with a sanitizer's allocator it returns instead, so that the program ends as
// usual and the leak check at exit still sees every allocation.
void endProcessNow(int code);

}  // namespace qv::sys
