/*
 * Helpers for dialog tests: open a filter's dialog twice around a setup step, judge a chance draw
 * against a percentage threshold, and compare blocks as 32-bit words.
 */
#include "dialog_script.h"

#include <cstring>
#include <utility>

namespace qv::test {

void runDialogOn(testhost::TestHost& host, const std::function<void()>& setup,
                 testhost::DialogScript script) {
    EXPECT_EQ(host.getParameters(), kQvNoErr);
    if (setup) setup();
    EXPECT_EQ(host.getParameters(std::move(script)), kQvNoErr);
}

bool succeeds(float draw, float threshold) {
    // A draw of 0.5 against threshold 50 gives exactly 50, which is not above it, so it fails.
    return 100.0f * draw > threshold;
}

void expectSameWords(const void* actual, const void* expected, int words) {
    for (int i = 0; i < words; ++i) {
        std::int32_t a = 0, e = 0;
        std::memcpy(&a, static_cast<const char*>(actual) + 4 * i, 4);
        std::memcpy(&e, static_cast<const char*>(expected) + 4 * i, 4);
        EXPECT_EQ(a, e) << "field " << i;
    }
}

}  // namespace qv::test
