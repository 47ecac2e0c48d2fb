// The test host itself: its failure plans, its memory that runs out, its missing suites and
// its observers, seen from the plug-in's side through the suite pointers of the linked
// anchor-point deliverable.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "globals.h"
#include "suites.h"
#include "test_host.h"

namespace {

using qv::testhost::TestHost;
using qv::testhost::When;

// What UndoChanges answers to the plug-in on five calls in a row under a plan.
std::vector<QvErr> fiveUndos(TestHost& host) {
    std::vector<QvErr> answers;
    // The body runs inside one message, with the plug-in's suite table acquired around it, so
    // sUndo is set and the five calls run in order under the plan.
    host.run([&answers] {
        for (int i = 0; i < 5; ++i) answers.push_back(sUndo->UndoChanges());
        return kQvNoErr;
    });
    return answers;
}

TEST(TestHost, FailurePlansAnswerTheCallsTheyName) {
    const QvErr e = kQvLockedErr;
    struct Case {
        const char* name;
        When when;
        std::vector<QvErr> answers;
    };
    // Worked case: nth(3) fails only the third call, {0,0,e,0,0}, while after(2) lets the first
    // two through and fails every later one, {0,0,e,e,e}.
    const Case cases[] = {
        {"always", When::always(), {e, e, e, e, e}},
        {"the third call only", When::nth(3), {0, 0, e, 0, 0}},
        {"after two successful calls", When::after(2), {0, 0, e, e, e}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHost host;
        host.fail(&QvUndoSuite::UndoChanges, e, c.when);
        EXPECT_EQ(fiveUndos(host), c.answers);
        // A failed call is answered by the hook without reaching the host, yet it is still
        // counted, so every case sees five calls.
        EXPECT_EQ(host.calls(&QvUndoSuite::UndoChanges), 5);
        // pass drops the plan but keeps the trampoline, so the second round reaches the host and
        // every call answers 0.
        host.pass(&QvUndoSuite::UndoChanges);
        EXPECT_EQ(fiveUndos(host), std::vector<QvErr>(5, kQvNoErr));
    }
}

TEST(TestHost, MemoryRunsOutAtTheNthRequestAndLeavesNoHandle) {
    TestHost host;
    const std::size_t handlesBefore = host.services().liveHandleCount();
    const std::size_t blocksBefore = host.services().liveBlockCount();
    // One count spans NewHandle and AllocateBlock together: request 1 is the first NewHandle,
    // request 2 the AllocateBlock, and request 3 is served again.
    host.runOutOfMemoryAt(2);
    host.run([] {
        QvMemHandle first = nullptr, third = nullptr;
        void* second = &second;  // not null: the failed request must clear it
        EXPECT_EQ(sMdMemory->NewHandle(16, &first), kQvNoErr);
        EXPECT_EQ(sBlocks->AllocateBlock(16, "test", &second), kQvOutOfMemoryErr);
        EXPECT_EQ(second, nullptr);
        EXPECT_EQ(sMdMemory->NewHandle(16, &third), kQvNoErr);
        EXPECT_NE(first, nullptr);
        EXPECT_NE(third, nullptr);
        sMdMemory->DisposeHandle(first);
        sMdMemory->DisposeHandle(third);
        return kQvNoErr;
    });
    // Both handles were disposed and the failed block left nothing, so the live counts return to
    // what they were before.
    EXPECT_EQ(host.services().liveHandleCount(), handlesBefore);
    EXPECT_EQ(host.services().liveBlockCount(), blocksBefore);
}

TEST(TestHost, AMissingSuiteAnswersItsCodeAndLeavesThePointerNull) {
    TestHost host;
    // Acquisitions made while the host started up are cleared, so the counts below cover only this
    // test's messages.
    host.clearAcquisitionLog();
    host.removeSuite(kQvPathSuite);
    host.failAcquire(kQvEnvelopeSuite, kQvOutOfMemoryErr);
    host.run([] {
        // run acquires the table as PluginMain does; the removed suite and the failed acquisition
        // leave their pointers null while the other suites are still acquired.
        EXPECT_EQ(sPath, nullptr);
        EXPECT_EQ(sEnvelope, nullptr);
        EXPECT_NE(sArt, nullptr);
        const void* table = nullptr;
        EXPECT_EQ(gGlobals->basic->AcquireSuite(kQvPathSuite, kQvPathSuiteVersion, &table),
                  kQvSuiteNotFoundErr);
        EXPECT_EQ(table, nullptr);
        return kQvNoErr;
    });
    EXPECT_EQ(host.acquired(kQvPathSuite), 0);
    // Two attempts: one from run's table acquisition and one from the direct AcquireSuite in the
    // body, neither of which succeeded.
    EXPECT_EQ(host.attempts(kQvPathSuite), 2);
    host.restoreSuite(kQvPathSuite);
    host.run([] {
        EXPECT_NE(sPath, nullptr);
        return kQvNoErr;
    });
}

TEST(TestHost, ObserversSeeTheArgumentsAndTheResult) {
    TestHost host;
    std::vector<std::string> alerts;
    std::vector<QvReal> radians;
    // For a member with a result the observer takes the result first, then the member's arguments.
    host.observe(&QvRealMathSuite::DegreeToRadian, [&radians](QvReal result, QvReal degrees) {
        EXPECT_EQ(degrees, 180.0f);
        radians.push_back(result);
    });
    host.run([] {
        sRealMath->DegreeToRadian(180);
        sADMBasic->MessageAlert("careful");
        return kQvNoErr;
    });
    ASSERT_EQ(radians.size(), 1u);
    EXPECT_FLOAT_EQ(radians[0], 3.14159265f);
    // The alert reaches the dialog manager's record, and alerts() keeps only the alerts from it.
    EXPECT_EQ(host.alerts(), std::vector<std::string>{"careful"});
}

}  // namespace
