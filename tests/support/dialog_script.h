// What every filter's dialog tests share: opening the dialog on a block of one's own and
// playing a script of user events in it, comparing blocks word by word, and reading a
// chance draw the way the filters read it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include "test_host.h"

namespace qv::test {

// Opens the dialog once on the host's block (the filter fills its defaults), lets `setup`
// change that block, then opens it again and plays `script`; the dialog closes with OK
// when the script leaves it open. Both openings must succeed.
void runDialogOn(testhost::TestHost& host, const std::function<void()>& setup,
                 testhost::DialogScript script);

// The same, typed by the filter's block; returns the block the dialog left.
template <class Block>
Block runDialog(testhost::TestHost& host, const std::function<void(Block&)>& setup,
                testhost::DialogScript script) {
    runDialogOn(
        host,
        [&] {
            if (setup) setup(host.block<Block>());
        },
        std::move(script));
    return host.block<Block>();
}

// A chance draw succeeds when 100 times the draw is above the threshold.
bool succeeds(float draw, float threshold);

// Compares the first `words` 32-bit words of two blocks, naming each differing field's index.
void expectSameWords(const void* actual, const void* expected, int words);

template <class Block>
void expectSameWords(const Block& actual, const Block& expected, int words) {
    static_assert(sizeof(Block) % 4 == 0, "a block is made of 32-bit words");
    expectSameWords(static_cast<const void*>(&actual), static_cast<const void*>(&expected), words);
}

}  // namespace qv::test
