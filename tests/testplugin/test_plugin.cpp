// QV27_TestPlugin: a pass-through filter for the host's loader and message tests. It
// registers one filter at start-up, allocates a 16-byte parameter block when asked for
// parameters, and changes nothing when run.
#include "api/ai_filter.h"
#include "api/ai_md_memory.h"
#include "api/message.h"
#include "api/sp_basic.h"

namespace {

constexpr int32_t kBlockSize = 16;

// Length-prefixed menu strings: the first byte is the length.
const unsigned char kCategory[] = "\x0BKMT <Paths>";
const unsigned char kTitle[] = "\x0FPass through...";
static_assert(sizeof kCategory == 1 + 11 + 1 && sizeof kTitle == 1 + 15 + 1);

QvFilterHandle gFilter = nullptr;

bool is(const QvMessageData* msg, const char* a, const char* b) {
    return msg->basic->IsEqual(a, b) != 0;
}

QvErr startup(QvMessageData* msg) {
    const void* suite = nullptr;
    QvErr err = msg->basic->AcquireSuite(kQvFilterSuite, kQvFilterSuiteVersion, &suite);
    if (err != kQvNoErr) return err;
    const QvFilterMenuData menu = {kCategory, kTitle};
    err = static_cast<const QvFilterSuite*>(suite)->AddFilter(msg->self, "QV27_TestPlugin", &menu,
                                                              0, &gFilter);
    msg->basic->ReleaseSuite(kQvFilterSuite, kQvFilterSuiteVersion);
    return err;
}

QvErr getParameters(QvFilterMessage* msg) {
    if (msg->parameters != nullptr) return kQvNoErr;
    const void* suite = nullptr;
    QvErr err = msg->d.basic->AcquireSuite(kQvMdMemorySuite, kQvMdMemorySuiteVersion, &suite);
    if (err != kQvNoErr) return err;
    err = static_cast<const QvMdMemorySuite*>(suite)->NewHandle(kBlockSize, &msg->parameters);
    msg->d.basic->ReleaseSuite(kQvMdMemorySuite, kQvMdMemorySuiteVersion);
    return err;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) QvErr PluginMain(const char* caller,
                                                                   const char* selector,
                                                                   void* message) {
    auto* msg = static_cast<QvMessageData*>(message);
    if (msg == nullptr || msg->basic == nullptr) return kQvNoErr;
    if (is(msg, caller, kQvSPInterfaceCaller) && is(msg, selector, kQvSPStartupSelector)) {
        return startup(msg);
    }
    if (is(msg, caller, kQvFilterCaller) && is(msg, selector, kQvGetParametersSelector)) {
        return getParameters(static_cast<QvFilterMessage*>(message));
    }
    // "AI Filter"/"AI Go" changes nothing; "Shutdown" and every other message answer 0.
    return kQvNoErr;
}
