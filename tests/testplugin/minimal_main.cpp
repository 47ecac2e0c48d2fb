// An entry point that answers every message with 0, for libraries that exercise the
// loader's refusals.
#include "api/message.h"

extern "C" __attribute__((visibility("default"))) QvErr PluginMain(const char*, const char*,
                                                                   void*) {
    return kQvNoErr;
}
