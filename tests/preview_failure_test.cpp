// A preview that fails part way, for the filter linked into this test (kQvFilter), on the
// test host: the dialog's OK must not keep the pieces the failed preview made. The Go after
// it computes afresh, so that the failure reaches the host and the document stays as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialog.h"
#include "filter.h"
#include "test_host.h"

namespace {

using qv::doc::Segment;
using qv::testhost::DialogScript;
using qv::testhost::TestHost;
using qv::testhost::TestHostOptions;
using qv::testhost::When;

constexpr QvErr kFailure = QV_FOURCC('f', 'a', 'i', 'l');

// The check box that turns the preview on.
const QvItemSpec* previewItem() {
    for (const QvItemSpec& item : kQvFilter.dialog->items)
        if (item.kind == kQvItemCheck && item.field == kQvFilter.fields.preview) return &item;
    return nullptr;
}

qv::doc::ArtId addWave(TestHost& host, double shift) {
    std::vector<Segment> segments;
    for (int j = 0; j < 5; ++j) {
        Segment s;
        s.p = {30.0 * j + shift, j % 2 ? 40.0 : -10.0};
        s.in = s.p + qv::doc::Point{-6, 3};
        s.out = s.p + qv::doc::Point{8, -2};
        segments.push_back(s);
    }
    return host.addPath(segments);
}

bool mentionsPreviewFailure(const std::vector<std::string>& alerts) {
    for (const std::string& alert : alerts)
        if (alert.find("the preview failed") != std::string::npos &&
            alert.find("(code fail)") != std::string::npos)
            return true;
    return false;
}

TEST(PreviewFailure, OkAfterAFailedPreviewReportsTheFailureAndKeepsTheDocument) {
    const QvItemSpec* preview = previewItem();
    ASSERT_NE(preview, nullptr) << kQvFilter.pluginName << " has no preview check box";

    TestHost host(TestHostOptions{.deliverable = kQvFilter.pluginName});
    host.count(&QvPathSuite::GetPathSegmentCount);
    const qv::doc::ArtId a = addWave(host, 0);
    const qv::doc::ArtId b = addWave(host, 200);
    const std::vector<Segment> beforeA = host.segments(a), beforeB = host.segments(b);

    // From the preview the check box makes on, the path reading fails after the first path:
    // that preview changes one path and stops at the other with the failure.
    DialogScript script;
    if (preview->page != 0) script.page(preview->page);
    script.then([&](qv::adm::Dialog&) {
        host.fail(&QvPathSuite::GetPathSegmentCount, kFailure, When::after(1));
    });
    script.check(preview->id, true);
    const qv::host::Invocation run = host.invoke(std::move(script));

    EXPECT_EQ(run.outcome, qv::host::Invocation::Outcome::Failed)
        << kQvFilter.pluginName << ": the failed preview was kept as the result";
    EXPECT_EQ(run.code, kFailure);
    EXPECT_EQ(host.segments(a), beforeA);
    EXPECT_EQ(host.segments(b), beforeB);
    EXPECT_TRUE(mentionsPreviewFailure(host.alerts()))
        << "the host says the preview failed, with its code";
}

TEST(PreviewFailure, APreviewThatFailedOnceIsComputedAgainByGo) {
    const QvItemSpec* preview = previewItem();
    ASSERT_NE(preview, nullptr);

    TestHost host(TestHostOptions{.deliverable = kQvFilter.pluginName});
    host.count(&QvPathSuite::GetPathSegmentCount);
    addWave(host, 0);
    addWave(host, 200);

    DialogScript script;
    if (preview->page != 0) script.page(preview->page);
    script.then([&](qv::adm::Dialog&) {
        host.fail(&QvPathSuite::GetPathSegmentCount, kFailure, When::nth(2));
    });
    script.check(preview->id, true);
    int readsBeforeOk = 0;
    script.then(
        [&](qv::adm::Dialog&) { readsBeforeOk = host.calls(&QvPathSuite::GetPathSegmentCount); });
    const qv::host::Invocation run = host.invoke(std::move(script));

    // The failure passed: Go runs the engine again on every path instead of keeping half.
    EXPECT_TRUE(run.applied()) << kQvFilter.pluginName;
    EXPECT_GE(host.calls(&QvPathSuite::GetPathSegmentCount) - readsBeforeOk, 2)
        << "Go read both paths again";
}

}  // namespace
