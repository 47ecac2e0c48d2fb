// The host services as a plug-in sees them: the suite tables, called through the registry
// with the services bound to a document.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <string>

#include "api/host_api.h"
#include "host_services.h"

namespace {

using namespace qv::doc;
using qv::host::artHandle;
using qv::host::HostServices;
using qv::host::SuiteRegistry;

// Casts the registry's untyped table to the suite's struct. The result is null when no suite is
// registered under that name at exactly that version.
template <class Suite>
const Suite* acquire(const SuiteRegistry& r, const char* name, int32_t version) {
    return static_cast<const Suite*>(r.find(name, version));
}

// Builds a segment whose anchor and both handles lie on one point, with the corner flag set.
QvPathSegment seg(float h, float v) {
    return QvPathSegment{{h, v}, {h, v}, {h, v}, 1};
}

// Fixture binding HostServices to a fresh Document and fetching every suite table the tests call.
// Members are built in declaration order: d first, then services pointing at d, then scope, which
// makes services current. That order is why suite calls in the tests reach d.
class Services : public ::testing::Test {
  protected:
    Services() {
        qv::host::registerHostSuites(registry);
        art = acquire<QvArtSuite>(registry, kQvArtSuite, kQvArtSuiteVersion);
        path = acquire<QvPathSuite>(registry, kQvPathSuite, kQvPathSuiteVersion);
        style = acquire<QvPathStyleSuite>(registry, kQvPathStyleSuite, kQvPathStyleSuiteVersion);
        blend = acquire<QvBlendStyleSuite>(registry, kQvBlendStyleSuite, kQvBlendStyleSuiteVersion);
        match =
            acquire<QvMatchingArtSuite>(registry, kQvMatchingArtSuite, kQvMatchingArtSuiteVersion);
        memory = acquire<QvMdMemorySuite>(registry, kQvMdMemorySuite, kQvMdMemorySuiteVersion);
        blocks = acquire<QvBlocksSuite>(registry, kQvBlocksSuite, kQvBlocksSuiteVersion);
        random = acquire<QvRandomSuite>(registry, kQvRandomSuite, kQvRandomSuiteVersion);
        undo = acquire<QvUndoSuite>(registry, kQvUndoSuite, kQvUndoSuiteVersion);
        user = acquire<QvUserSuite>(registry, kQvUserSuite, kQvUserSuiteVersion);
        document = acquire<QvDocumentSuite>(registry, kQvDocumentSuite, kQvDocumentSuiteVersion);
        view = acquire<QvDocumentViewSuite>(registry, kQvDocumentViewSuite,
                                            kQvDocumentViewSuiteVersion);
        math = acquire<QvRealMathSuite>(registry, kQvRealMathSuite, kQvRealMathSuiteVersion);
        transform = acquire<QvTransformArtSuite>(registry, kQvTransformArtSuite,
                                                 kQvTransformArtSuiteVersion);
        envelope = acquire<QvEnvelopeSuite>(registry, kQvEnvelopeSuite, kQvEnvelopeSuiteVersion);
        symbol = acquire<QvSymbolSuite>(registry, kQvSymbolSuite, kQvSymbolSuiteVersion);
        swatch =
            acquire<QvSwatchListSuite>(registry, kQvSwatchListSuite, kQvSwatchListSuiteVersion);
        bezier =
            acquire<QvRealBezierSuite>(registry, kQvRealBezierSuite, kQvRealBezierSuiteVersion);
        // A single layer at index 0 of the root. It is the frontmost layer, and most tests place
        // their art in it.
        layer = d.create(ArtType::Layer, d.root(), 0);
    }

    // A path on the host side, outside any transaction.
    ArtId addPath(ArtId parent, std::vector<Point> anchors, bool selected = false) {
        // Appends at the back of the parent's children. Each anchor gets both handles on it and is
        // marked as a corner.
        const ArtId id = d.create(ArtType::Path, parent, d.find(parent)->children.size());
        Art& a = d.modify(id);
        for (Point p : anchors) a.segments.push_back(Segment{p, p, p, true});
        a.selected = selected;
        return id;
    }

    Document d;
    // Constructed after d, which it points at; reordering these fields would hand it an unbuilt
    // document.
    HostServices services{&d};
    // Keeps services bound as the current services for the test's lifetime.
    HostServices::Scope scope{services};
    SuiteRegistry registry;
    ArtId layer = kNoArt;
    const QvArtSuite* art;
    const QvPathSuite* path;
    const QvPathStyleSuite* style;
    const QvBlendStyleSuite* blend;
    const QvMatchingArtSuite* match;
    const QvMdMemorySuite* memory;
    const QvBlocksSuite* blocks;
    const QvRandomSuite* random;
    const QvUndoSuite* undo;
    const QvUserSuite* user;
    const QvDocumentSuite* document;
    const QvDocumentViewSuite* view;
    const QvRealMathSuite* math;
    const QvTransformArtSuite* transform;
    const QvEnvelopeSuite* envelope;
    const QvSymbolSuite* symbol;
    const QvSwatchListSuite* swatch;
    const QvRealBezierSuite* bezier;
};

TEST_F(Services, EverySuiteIsRegisteredAtItsVersion) {
    const std::pair<const char*, int32_t> suites[] = {
        {kQvBlocksSuite, 2},       {kQvAccessSuite, 3},     {kQvMdMemorySuite, 1},
        {kQvMatchingArtSuite, 4},  {kQvArtSuite, 9},        {kQvPathSuite, 4},
        {kQvPathStyleSuite, 5},    {kQvBlendStyleSuite, 2}, {kQvRandomSuite, 3},
        {kQvUndoSuite, 4},         {kQvUserSuite, 5},       {kQvDocumentSuite, 7},
        {kQvDocumentViewSuite, 7}, {kQvRealMathSuite, 1},   {kQvTransformArtSuite, 1},
        {kQvEnvelopeSuite, 1},     {kQvSymbolSuite, 1},     {kQvSwatchListSuite, 4},
        {kQvRealBezierSuite, 1},   {kQvTagSuite, 2},        {kQvShapeConstructionSuite, 4}};
    // Each suite must be found at its listed version and must not be found at the next one, so
    // lookups match the version exactly.
    for (auto [name, version] : suites) {
        EXPECT_NE(registry.find(name, version), nullptr) << name;
        EXPECT_EQ(registry.find(name, version + 1), nullptr) << name;
    }
}

// References from the generator's formula, computed outside this code (Python, 64-bit
// masked arithmetic): (z >> 40) for the first five draws of seeds 1 and 42.
TEST_F(Services, RandomSequenceForSeedsOneAndFortyTwo) {
    // No seed call comes first, so fresh services must already produce the seed-1 sequence.
    const std::uint32_t seed1[] = {9505325, 12512141, 16290722, 7455110, 7453524};
    const std::uint32_t seed42[] = {12441394, 2682851, 4674151, 5774561, 638040};
    // Each value is the top 24 bits of a 64-bit draw, and dividing by 2^24 = 16777216 maps it into
    // [0, 1).
    for (std::uint32_t k : seed1)
        EXPECT_EQ(random->FloatRnd(), static_cast<float>(k) / 16777216.0f);
    // Reseeding restarts the sequence from the new seed.
    services.seed(42);
    for (std::uint32_t k : seed42)
        EXPECT_EQ(random->FloatRnd(), static_cast<float>(k) / 16777216.0f);
    EXPECT_NEAR(static_cast<float>(seed1[0]) / 16777216.0f, 0.5665615200996399, 1e-12);

    // The generator used on its own: the first 64-bit output for seed 1, and then a range check of
    // 100000 float draws.
    qv::host::SplitMix64 g(1);
    EXPECT_EQ(g.next(), 0x910a2dec89025cc1ULL);
    for (int i = 0; i < 100000; ++i) {
        const float r = g.nextFloat();
        ASSERT_GE(r, 0.0f);
        ASSERT_LT(r, 1.0f);
    }
}

TEST_F(Services, MemoryHandlesAreZeroFilledAndDisposedOnce) {
    QvMemHandle h = nullptr;
    ASSERT_EQ(memory->NewHandle(64, &h), kQvNoErr);
    ASSERT_NE(h, nullptr);
    // The handle points to a pointer to the data, and the data itself must be non-null.
    ASSERT_NE(*h, nullptr);
    const auto* bytes = static_cast<const unsigned char*>(*h);
    for (int i = 0; i < 64; ++i) ASSERT_EQ(bytes[i], 0);
    EXPECT_EQ(services.handleSize(h), 64u);
    EXPECT_EQ(memory->DisposeHandle(h), kQvNoErr);
    EXPECT_NE(memory->DisposeHandle(h), kQvNoErr);  // second dispose: an error, not a crash
    EXPECT_EQ(services.liveHandleCount(), 0u);

    // A pointer to a cell these services never gave out.
    void* foreign[1] = {nullptr};
    EXPECT_NE(memory->DisposeHandle(foreign), kQvNoErr);
    EXPECT_NE(memory->DisposeHandle(nullptr), kQvNoErr);
    // Negative sizes are refused.
    EXPECT_NE(memory->NewHandle(-1, &h), kQvNoErr);

    // A handle from other services is foreign here.
    HostServices other;
    QvMemHandle theirs = other.newHandle(8);
    EXPECT_NE(memory->DisposeHandle(theirs), kQvNoErr);
    // Refusing the dispose leaves the handle alive in its own services.
    EXPECT_TRUE(other.liveHandle(theirs));

    void* block = nullptr;
    // The block suite follows the same rule: a second free of the same block answers an error.
    ASSERT_EQ(blocks->AllocateBlock(16, "test", &block), kQvNoErr);
    EXPECT_EQ(blocks->FreeBlock(block), kQvNoErr);
    EXPECT_NE(blocks->FreeBlock(block), kQvNoErr);
}

// A long session (the browser host, a fuzzer) creates and disposes handles without end: a
// disposed handle stays recognised for the last kRecognizedDisposed disposes, and the cells
// kept for that stay bounded. A handle that is live is never given out again.
TEST_F(Services, DisposedHandlesStayRecognisedWhileTheirCellsStayBounded) {
    QvMemHandle first = nullptr;
    ASSERT_EQ(memory->NewHandle(8, &first), kQvNoErr);
    QvMemHandle kept = nullptr;
    ASSERT_EQ(memory->NewHandle(8, &kept), kQvNoErr);
    // A marker byte, checked at the end to show that no reuse of cells overwrote a live handle's
    // data.
    static_cast<unsigned char*>(*kept)[0] = 7;
    ASSERT_EQ(memory->DisposeHandle(first), kQvNoErr);
    // Exactly kRecognizedDisposed further disposes follow the first one. The first handle must
    // still be recognised after them, and no new handle may equal it during that window.
    for (std::size_t i = 0; i < HostServices::kRecognizedDisposed; ++i) {
        QvMemHandle h = nullptr;
        ASSERT_EQ(memory->NewHandle(16, &h), kQvNoErr);
        ASSERT_NE(h, first);
        ASSERT_EQ(memory->DisposeHandle(h), kQvNoErr);
    }
    EXPECT_NE(memory->DisposeHandle(first), kQvNoErr) << "forgotten too soon";
    // Enough cycles to show that disposed cells are reused rather than growing without bound.
    for (int i = 0; i < 100000; ++i) {
        QvMemHandle h = nullptr;
        ASSERT_EQ(memory->NewHandle(16, &h), kQvNoErr);
        ASSERT_NE(h, kept);
        const auto* bytes = static_cast<const unsigned char*>(*h);
        for (int k = 0; k < 16; ++k) ASSERT_EQ(bytes[k], 0);  // a reused cell is zero-filled
        ASSERT_EQ(memory->DisposeHandle(h), kQvNoErr);
    }
    // The cap allows for the remembered disposed cells plus a few in use. The one live handle,
    // kept, must survive it all.
    EXPECT_LE(services.handleCellCount(), HostServices::kRecognizedDisposed + 3);
    EXPECT_EQ(services.liveHandleCount(), 1u);
    EXPECT_EQ(static_cast<unsigned char*>(*kept)[0], 7);
}

// Each handle in the list is unusable for a different reason, and every call must answer an error
// instead of touching art.
TEST_F(Services, DeadNullAndForeignArtHandlesAnswerErrors) {
    const ArtId p = addPath(layer, {{0, 0}, {1, 1}});
    // NewArt and UndoChanges work inside an open transaction, which is rolled back at the end.
    d.begin();
    QvArtHandle created = nullptr;
    ASSERT_EQ(art->NewArt(kQvPathArt, kQvPlaceAboveAll, nullptr, &created), kQvNoErr);
    undo->UndoChanges();  // the created art is gone; its handle is dead
    EXPECT_FALSE(d.alive(qv::host::artIdOf(created)));
    Document other;  // ids of another document are unknown here
    const ArtId foreignId = other.create(ArtType::Layer, other.root(), 0);
    int local = 0;
    const QvArtHandle bad[] = {nullptr, created, artHandle(foreignId),
                               reinterpret_cast<QvArtHandle>(&local), artHandle(d.root())};
    for (QvArtHandle h : bad) {
        int16_t type = 0, count = 0;
        QvRealRect r;
        QvArtHandle out;
        QvPathSegment s = seg(0, 0);
        QvPathStyle st;
        QvRealMatrix m{1, 0, 0, 1, 0, 0};
        EXPECT_NE(art->GetArtType(h, &type), kQvNoErr);
        EXPECT_NE(art->GetArtBounds(h, &r), kQvNoErr);
        EXPECT_NE(art->GetArtFirstChild(h, &out), kQvNoErr);
        EXPECT_NE(art->GetArtSibling(h, &out), kQvNoErr);
        EXPECT_NE(art->DisposeArt(h), kQvNoErr);
        EXPECT_NE(art->DuplicateArt(h, kQvPlaceAboveAll, nullptr, &out), kQvNoErr);
        EXPECT_NE(art->NewArt(kQvPathArt, kQvPlaceAbove, h, &out), kQvNoErr);
        EXPECT_NE(path->GetPathSegmentCount(h, &count), kQvNoErr);
        EXPECT_NE(path->SetPathSegments(h, 0, 1, &s), kQvNoErr);
        EXPECT_NE(style->GetPathStyle(h, &st), kQvNoErr);
        EXPECT_NE(blend->SetOpacity(h, 0.5f), kQvNoErr);
        // GetOpacity returns a value, not an error code, and a bad handle reads as fully opaque.
        EXPECT_EQ(blend->GetOpacity(h), 1.0f);
        EXPECT_NE(transform->TransformArt(h, &m, 1, kQvTransformObjects), kQvNoErr);
        EXPECT_NE(envelope->SetEnvelopeWarp(h, 1, 0, 0, 0, 0), kQvNoErr);
        EXPECT_NE(symbol->NewSymbolFromArt(nullptr, h, 0), kQvNoErr);
    }
    // None of the refused calls disturbed the existing path.
    EXPECT_TRUE(d.alive(p));
    d.rollback();
}

// The cutting engine's final deletion may reach a member after its compound path.
TEST_F(Services, DisposingAMemberOfADisposedCompoundIsAnError) {
    const ArtId compound = d.create(ArtType::CompoundPath, layer, 0);
    const ArtId member = addPath(compound, {{0, 0}});
    // Disposing the compound takes its member with it, so the member's handle is already dead.
    ASSERT_EQ(art->DisposeArt(artHandle(compound)), kQvNoErr);
    EXPECT_EQ(art->DisposeArt(artHandle(member)), kQvBadParameterErr);
    EXPECT_EQ(art->DisposeArt(artHandle(compound)), kQvBadParameterErr);
}

TEST_F(Services, ChangesOnLockedOrHiddenLayersAnswerSEGM) {
    const ArtId p = addPath(layer, {{0, 0}, {1, 1}}, true);
    // The first pass uses a locked visible layer and the second an unlocked hidden one. Both must
    // refuse every change.
    for (bool hidden : {false, true}) {
        d.modify(layer).locked = !hidden;
        d.modify(layer).hidden = hidden;
        const QvArtHandle h = artHandle(p);
        QvPathSegment s = seg(5, 5);
        QvPathStyle st;
        ASSERT_EQ(style->GetPathStyle(h, &st), kQvNoErr);  // reading is allowed
        QvRealMatrix m{1, 0, 0, 1, 3, 0};
        QvArtHandle out = nullptr;
        EXPECT_EQ(path->SetPathSegments(h, 0, 1, &s), kQvLockedErr);
        EXPECT_EQ(path->SetPathSegmentCount(h, 1), kQvLockedErr);
        EXPECT_EQ(path->SetPathClosed(h, 1), kQvLockedErr);
        EXPECT_EQ(style->SetPathStyle(h, &st), kQvLockedErr);
        EXPECT_EQ(blend->SetOpacity(h, 0.5f), kQvLockedErr);
        EXPECT_EQ(blend->SetBlendingMode(h, 3), kQvLockedErr);
        EXPECT_EQ(transform->TransformArt(h, &m, 1, kQvTransformObjects), kQvLockedErr);
        EXPECT_EQ(art->DisposeArt(h), kQvLockedErr);
        EXPECT_EQ(art->DuplicateArt(h, kQvPlaceAboveAll, h, &out), kQvLockedErr);
        // Without reference art, NewArt has only the fixture's layer to choose, and that layer is
        // locked or hidden here.
        EXPECT_EQ(art->NewArt(kQvPathArt, kQvPlaceAboveAll, nullptr, &out), kQvLockedErr);
        // Never matched as selected either.
        const QvMatchSpec criterion{kQvPathArt, kQvArtSelected, kQvArtSelected};
        QvMemHandle list = nullptr;
        int32_t count = -1;
        // The query succeeds but finds nothing. The result is a count of 0 and a null list rather
        // than an empty handle.
        ASSERT_EQ(match->GetMatchingArt(&criterion, 1, &list, &count), kQvNoErr);
        EXPECT_EQ(count, 0);
        EXPECT_EQ(list, nullptr);
    }
    // After every refused write, p still holds its original first anchor.
    EXPECT_EQ(d.find(p)->segments[0].p, (Point{0, 0}));
}

TEST_F(Services, MatchingWalksOnceParentsFirstWithCompoundMembers) {
    // Layer: compound (selected) with two members, a selected path, a selected group
    // holding a path, an unselected path; a locked layer with a selected path.
    const ArtId compound = d.create(ArtType::CompoundPath, layer, 0);
    const ArtId m1 = addPath(compound, {{0, 0}});
    const ArtId m2 = addPath(compound, {{1, 1}}, true);  // also selected by itself
    d.modify(compound).selected = true;
    const ArtId p = addPath(layer, {{2, 2}}, true);
    const ArtId group = d.create(ArtType::Group, layer, 2);
    d.modify(group).selected = true;
    const ArtId inGroup = addPath(group, {{3, 3}});
    addPath(layer, {{4, 4}});
    const ArtId locked = d.create(ArtType::Layer, d.root(), 1);
    d.modify(locked).locked = true;
    addPath(locked, {{5, 5}}, true);

    // The second and fourth criteria are the same, so a walk that ran once per criterion would
    // list paths twice.
    const QvMatchSpec criteria[] = {{kQvCompoundPathArt, kQvArtSelected, kQvArtSelected},
                                    {kQvPathArt, kQvArtSelected, kQvArtSelected},
                                    {kQvPathDataArt, kQvArtSelected, kQvArtSelected},
                                    {kQvPathArt, kQvArtSelected, kQvArtSelected}};
    QvMemHandle list = nullptr;
    int32_t count = 0;
    ASSERT_EQ(match->GetMatchingArt(criteria, 4, &list, &count), kQvNoErr);
    // There are five results: the compound, both members (m1 comes with its selected compound), p,
    // and inGroup (inside the selected group). m2 is listed once even though it is selected
    // itself. The unselected path and the path on the locked layer are left out.
    ASSERT_EQ(count, 5);
    // The list is a memory handle holding an array of art handles, and the caller disposes of it.
    const auto* handles = static_cast<const QvArtHandle*>(*list);
    const ArtId expected[] = {compound, m1, m2, p, inGroup};
    for (int i = 0; i < count; ++i) EXPECT_EQ(qv::host::artIdOf(handles[i]), expected[i]) << i;
    EXPECT_EQ(memory->DisposeHandle(list), kQvNoErr);

    // The same walk for paths alone (as the wedge and anchor-point filters ask).
    ASSERT_EQ(match->GetMatchingArt(&criteria[1], 1, &list, &count), kQvNoErr);
    // Four paths: m1, m2, p and inGroup. The compound itself no longer matches, but its members
    // still come from its selection.
    EXPECT_EQ(count, 4);
    EXPECT_EQ(memory->DisposeHandle(list), kQvNoErr);
}

TEST_F(Services, SegmentsGrowWhenWrittenPastTheEndAndReadsAreRangeChecked) {
    d.begin();
    QvArtHandle h = nullptr;
    ASSERT_EQ(art->NewArt(kQvPathArt, kQvPlaceAboveAll, nullptr, &h), kQvNoErr);
    int16_t count = -1;
    ASSERT_EQ(path->GetPathSegmentCount(h, &count), kQvNoErr);
    EXPECT_EQ(count, 0);
    // The cutting engine's order: segment 0, segment 1, then the count.
    QvPathSegment a = seg(1, 2), b = seg(3, 4);
    ASSERT_EQ(path->SetPathSegments(h, 0, 1, &a), kQvNoErr);
    ASSERT_EQ(path->SetPathSegments(h, 1, 1, &b), kQvNoErr);
    ASSERT_EQ(path->SetPathSegmentCount(h, 2), kQvNoErr);
    ASSERT_EQ(path->SetPathClosed(h, 1), kQvNoErr);
    QvPathSegment back[2];
    ASSERT_EQ(path->GetPathSegments(h, 0, 2, back), kQvNoErr);
    EXPECT_EQ(back[1].p.h, 3);
    EXPECT_EQ(back[1].corner, 1);
    // A gap grows with zero segments.
    ASSERT_EQ(path->SetPathSegments(h, 4, 1, &b), kQvNoErr);
    ASSERT_EQ(path->GetPathSegmentCount(h, &count), kQvNoErr);
    EXPECT_EQ(count, 5);
    ASSERT_EQ(path->GetPathSegments(h, 2, 1, back), kQvNoErr);
    EXPECT_EQ(back[0].p.h, 0);

    struct Read {
        int16_t first, n;
    };
    // The reads tested are a start past the end (5 of 5), a negative start, a range ending past
    // the end (4 + 2 > 5), and a negative count.
    for (Read r : {Read{5, 1}, Read{-1, 1}, Read{4, 2}, Read{0, -1}})
        EXPECT_EQ(path->GetPathSegments(h, r.first, r.n, back), kQvRangeErr)
            << r.first << "," << r.n;
    EXPECT_EQ(path->SetPathSegmentCount(h, -1), kQvRangeErr);
    // Index 32767 would make 32768 segments, one more than a 16-bit count can report.
    EXPECT_EQ(path->SetPathSegments(h, 32767, 1, &a), kQvTooManySegmentsErr);
    ASSERT_EQ(path->SetPathSegments(h, 32766, 1, &a), kQvNoErr);  // 32767 segments fit
    ASSERT_EQ(path->GetPathSegmentCount(h, &count), kQvNoErr);
    EXPECT_EQ(count, 32767);
    d.modify(qv::host::artIdOf(h)).segments.resize(40000);  // e.g. art the host holds
    // A count too large for the 16-bit interface answers an error instead of a truncated number.
    EXPECT_EQ(path->GetPathSegmentCount(h, &count), kQvTooManySegmentsErr);
    // Paths only.
    const ArtId group = d.create(ArtType::Group, layer, 0);
    EXPECT_EQ(path->GetPathSegmentCount(artHandle(group), &count), kQvWrongTypeErr);
    d.rollback();
}

TEST_F(Services, NonFiniteNumbersNeverEnterTheDocument) {
    const ArtId p = addPath(layer, {{1, 1}, {2, 2}});
    const QvArtHandle h = artHandle(p);
    // A full copy taken before the writes, compared at the end to show that nothing changed.
    const Document before = d;
    const float bad[] = {NAN, INFINITY, -INFINITY};
    for (float x : bad) {
        // Only the second segment is bad. The whole write is refused, including the good first
        // segment.
        QvPathSegment s[2] = {seg(7, 7), seg(x, 0)};
        EXPECT_EQ(path->SetPathSegments(h, 0, 2, s), kQvNotFiniteErr);  // nothing written
        s[1] = seg(0, 0);
        s[1].out.v = x;
        // Writing at index 5 would also grow the path, and the refusal must leave its length
        // unchanged.
        EXPECT_EQ(path->SetPathSegments(h, 5, 2, s), kQvNotFiniteErr);  // nor grown
        QvPathStyle st;
        ASSERT_EQ(style->GetPathStyle(h, &st), kQvNoErr);
        st.stroke.width = x;
        EXPECT_EQ(style->SetPathStyle(h, &st), kQvNotFiniteErr);
        ASSERT_EQ(style->GetPathStyle(h, &st), kQvNoErr);
        st.fill.color.c[1] = x;
        EXPECT_EQ(style->SetPathStyle(h, &st), kQvNotFiniteErr);
        EXPECT_EQ(blend->SetOpacity(h, x), kQvNotFiniteErr);
        const QvRealMatrix m{1, 0, 0, 1, x, 0};
        EXPECT_EQ(transform->TransformArt(h, &m, 1, kQvTransformObjects), kQvNotFiniteErr);
        const QvRealMatrix id{1, 0, 0, 1, 0, 0};
        // Here the bad number is the line-scale factor, which is checked when kQvScaleLines is
        // given.
        EXPECT_EQ(transform->TransformArt(h, &id, x, kQvTransformObjects | kQvScaleLines),
                  kQvNotFiniteErr);
    }
    // A finite matrix whose results leave single precision (which the plug-ins read).
    const QvRealMatrix huge{3e38f, 0, 0, 3e38f, 0, 0};
    // The points (1,1) and (2,2) scale to about 3e38 and 6e38, and 6e38 is beyond the float
    // maximum of about 3.4e38.
    EXPECT_EQ(transform->TransformArt(h, &huge, 1, kQvTransformObjects), kQvNotFiniteErr);
    EXPECT_TRUE(d.sameContent(before));
}

TEST_F(Services, PaintOrdersAndDuplicates) {
    // This layer goes at index 1 of the root, behind the fixture's layer.
    const ArtId back = d.create(ArtType::Layer, d.root(), 1);
    const ArtId a = addPath(layer, {{0, 0}});
    const ArtId b = addPath(back, {{1, 1}}, true);
    const ArtId c = addPath(back, {{2, 2}});
    QvArtHandle made = nullptr;
    // Reference art decides the layer.
    ASSERT_EQ(art->NewArt(kQvPathArt, kQvPlaceAboveAll, artHandle(c), &made), kQvNoErr);
    // Placed above all, the new art goes to the front of its layer, which is index 0.
    EXPECT_EQ(d.find(back)->children.front(), qv::host::artIdOf(made));
    ASSERT_EQ(art->NewArt(kQvPathArt, kQvPlaceBelowAll, artHandle(c), &made), kQvNoErr);
    EXPECT_EQ(d.find(back)->children.back(), qv::host::artIdOf(made));
    // Without one: the frontmost selected art's layer (b is in the back layer).
    ASSERT_EQ(art->NewArt(kQvPathArt, kQvPlaceAboveAll, nullptr, &made), kQvNoErr);
    EXPECT_EQ(d.find(back)->children.front(), qv::host::artIdOf(made));
    // Nothing selected: the frontmost unlocked visible layer.
    d.modify(b).selected = false;
    ASSERT_EQ(art->NewArt(kQvPathArt, kQvPlaceBelowAll, nullptr, &made), kQvNoErr);
    // The fixture's layer is the frontmost, and the new art goes to its back.
    EXPECT_EQ(d.find(layer)->children.back(), qv::host::artIdOf(made));

    // DuplicateArt(art, 5, art): a deep, unselected copy at the front of the art's layer.
    d.modify(a).selected = true;
    QvArtHandle copy = nullptr;
    ASSERT_EQ(art->DuplicateArt(artHandle(a), kQvPlaceAboveAll, artHandle(a), &copy), kQvNoErr);
    const ArtId cid = qv::host::artIdOf(copy);
    EXPECT_EQ(d.find(layer)->children.front(), cid);
    // The copy carries the same segments but is not selected.
    EXPECT_EQ(d.find(cid)->segments, d.find(a)->segments);
    EXPECT_FALSE(d.find(cid)->selected);
    // An unknown art type is refused, and so is an unknown paint order.
    EXPECT_NE(art->NewArt(99, kQvPlaceAboveAll, nullptr, &made), kQvNoErr);
    EXPECT_NE(art->NewArt(kQvPathArt, 7, nullptr, &made), kQvNoErr);

    // Siblings run front to back and end with null.
    QvArtHandle first = nullptr, next = nullptr;
    ASSERT_EQ(art->GetArtFirstChild(artHandle(back), &first), kQvNoErr);
    int n = 0;
    // The loop counts handles until GetArtSibling yields null, and the count must equal the
    // layer's child count.
    for (QvArtHandle it = first; it; it = next, ++n)
        ASSERT_EQ(art->GetArtSibling(it, &next), kQvNoErr);
    EXPECT_EQ(n, static_cast<int>(d.find(back)->children.size()));
    int16_t type = 0;
    ASSERT_EQ(art->GetArtType(artHandle(layer), &type), kQvNoErr);
    EXPECT_EQ(type, kQvGroupArt);  // layers look like groups
}

// The engines' preview cycle: every change of the invocation is undone by UndoChanges;
// handles of art that existed before survive, art made since is gone.
TEST_F(Services, UndoChangesRevertsTheInvocationAndHandlesSurvive) {
    const ArtId p = addPath(layer, {{0, 0}, {10, 0}, {10, 10}}, true);
    const ArtId q = addPath(layer, {{5, 5}, {6, 6}}, true);
    // A snapshot of the document before the transaction. Each preview pass must get back to it.
    const Document before = d;
    d.begin();
    for (int preview = 0; preview < 3; ++preview) {
        // Each pass first undoes the previous pass. That brings back q, restores p's segment, and
        // removes the duplicate, the envelope and the symbol.
        ASSERT_EQ(undo->UndoChanges(), kQvNoErr);
        EXPECT_TRUE(d.sameContent(before));
        QvPathSegment s = seg(static_cast<float>(preview), 1);
        ASSERT_EQ(path->SetPathSegments(artHandle(p), 1, 1, &s), kQvNoErr);
        QvArtHandle shape = nullptr, env = nullptr;
        ASSERT_EQ(art->DuplicateArt(artHandle(p), kQvPlaceAboveAll, artHandle(p), &shape),
                  kQvNoErr);
        QvArtHandle arts[] = {artHandle(p)};
        const QvEnvelopeOptions options{0, 50};
        // The envelope takes p inside it, with the duplicate as its shape.
        ASSERT_EQ(envelope->MakeEnvelope(arts, 1, shape, &options, &env), kQvNoErr);
        ASSERT_EQ(envelope->SetEnvelopeWarp(env, 3, 0.5f, -0.25f, 1, 1), kQvNoErr);
        EXPECT_EQ(d.find(p)->parent, qv::host::artIdOf(env));  // p keeps its handle inside
        ASSERT_EQ(symbol->NewSymbolFromArt(nullptr, env, 0), kQvNoErr);
        ASSERT_EQ(art->DisposeArt(artHandle(q)), kQvNoErr);
        // One symbol after every pass shows that the earlier passes' symbols were undone.
        EXPECT_EQ(d.symbols.size(), 1u);
    }
    ASSERT_EQ(undo->UndoChanges(), kQvNoErr);
    EXPECT_TRUE(d.sameContent(before));
    EXPECT_TRUE(d.alive(q));
    // The invocation's net change is nothing, so committing leaves no undo step.
    d.commit();
    EXPECT_EQ(d.undoDepth(), 0u);  // nothing left to record
}

TEST_F(Services, EnvelopeWarpAndSymbolsAreRecorded) {
    const ArtId p = addPath(layer, {{0, 0}, {4, 0}, {4, 4}}, true);
    QvArtHandle shape = nullptr, env = nullptr;
    ASSERT_EQ(art->DuplicateArt(artHandle(p), kQvPlaceAboveAll, artHandle(p), &shape), kQvNoErr);
    QvArtHandle arts[] = {artHandle(p)};
    // The second option is the fidelity that the stored warp reports later. 150 lies outside its
    // range, and 50 is accepted.
    const QvEnvelopeOptions badOptions{0, 150};
    EXPECT_EQ(envelope->MakeEnvelope(arts, 1, shape, &badOptions, &env), kQvRangeErr);
    const QvEnvelopeOptions options{0, 50};
    ASSERT_EQ(envelope->MakeEnvelope(arts, 1, shape, &options, &env), kQvNoErr);
    int16_t type = 0;
    ASSERT_EQ(art->GetArtType(env, &type), kQvNoErr);
    EXPECT_EQ(type, kQvEnvelopeArt);

    struct Warp {
        int16_t style;
        float bend, h, v;
        QvErr expected;
    };
    // The cases are: styles 0 and 16 outside 1..15, bend 1.5 outside ±1, a horizontal distortion
    // of −1.01 outside ±1, a vertical NaN, and one valid warp. Only the last one changes the
    // envelope.
    const Warp cases[] = {{0, 0, 0, 0, kQvRangeErr},       {16, 0, 0, 0, kQvRangeErr},
                          {1, 1.5f, 0, 0, kQvRangeErr},    {1, 0, -1.01f, 0, kQvRangeErr},
                          {1, 0, 0, NAN, kQvNotFiniteErr}, {15, -1, 1, 0.5f, kQvNoErr}};
    for (const Warp& w : cases)
        EXPECT_EQ(envelope->SetEnvelopeWarp(env, w.style, w.bend, w.h, w.v, 1), w.expected)
            << w.style;
    const qv::doc::Warp& stored = d.find(qv::host::artIdOf(env))->warp;
    EXPECT_EQ(stored.style, 15);
    EXPECT_EQ(stored.bend, -1);
    EXPECT_EQ(stored.fidelity, 50);
    // The final argument 1 of the accepted call sets rotate90.
    EXPECT_TRUE(stored.rotate90);
    // A plain path is not an envelope, so warping it answers a type error.
    EXPECT_EQ(envelope->SetEnvelopeWarp(artHandle(p), 1, 0, 0, 0, 0), kQvWrongTypeErr);

    // A symbol is a deep copy: later changes to the art do not reach it.
    QvSymbolHandle sym = nullptr;
    ASSERT_EQ(symbol->NewSymbolFromArt(&sym, env, 0), kQvNoErr);
    EXPECT_NE(sym, nullptr);
    ASSERT_EQ(d.symbols.size(), 1u);
    // The copy holds the whole envelope subtree, in the order envelope, shape, path.
    ASSERT_EQ(d.symbols[0].art.size(), 3u);  // envelope, shape, path
    QvPathSegment s = seg(100, 100);
    ASSERT_EQ(path->SetPathSegments(artHandle(p), 0, 1, &s), kQvNoErr);
    // Moving p's first anchor to (100,100) leaves the symbol's copy at (0,0).
    EXPECT_EQ(d.symbols[0].art[2].segments[0].p, (Point{0, 0}));
}

TEST_F(Services, MatrixAppendOrderAndRotationDirection) {
    QvRealMatrix m;
    math->MatrixSetTranslate(&m, 10, 0);
    math->MatrixConcatRotate(&m, math->DegreeToRadian(90));  // after the translation
    math->MatrixConcatScale(&m, 2, 3);                       // after the rotation
    math->MatrixConcatTranslate(&m, 1, 1);                   // last
    // (0, 0) → (10, 0) → (0, 10) (counter-clockwise) → (0, 30) → (1, 31).
    auto apply = [&](float h, float v) {
        // The matrix maps (h, v) to (a·h + c·v + tx, b·h + d·v + ty).
        return Point{m.a * h + m.c * v + m.tx, m.b * h + m.d * v + m.ty};
    };
    EXPECT_TRUE(are_near(apply(0, 0), Point{1, 31}, 1e-5));
    // (1, 0) → (11, 0) → (0, 11) → (0, 33) → (1, 34).
    EXPECT_TRUE(are_near(apply(1, 0), Point{1, 34}, 1e-5));

    // TransformArt applies the same map to every point of a path.
    const ArtId p = addPath(layer, {{0, 0}, {1, 0}});
    d.modify(p).style.strokeWidth = 2;
    // The extra flag bits are passed without kQvScaleLines.
    ASSERT_EQ(transform->TransformArt(artHandle(p), &m, 5, kQvTransformObjects | 2 | 4 | 8),
              kQvNoErr);
    // The second anchor (1,0), with its handles on it, lands on (1,34) as traced above.
    EXPECT_TRUE(are_near(d.find(p)->segments[1].out, Point{1, 34}, 1e-5));
    EXPECT_EQ(d.find(p)->style.strokeWidth, 2);  // widths only with kQvScaleLines
    const QvRealMatrix identity{1, 0, 0, 1, 0, 0};
    ASSERT_EQ(
        transform->TransformArt(artHandle(p), &identity, 5, kQvTransformObjects | kQvScaleLines),
        kQvNoErr);
    // An identity matrix with a line scale of 5 and kQvScaleLines multiplies only the width: 2 × 5
    // = 10.
    EXPECT_EQ(d.find(p)->style.strokeWidth, 10);
}

TEST_F(Services, PointAngleDistanceAndInterpolation) {
    const float pi = std::numbers::pi_v<float>;
    struct Case {
        QvRealPoint a, b;
        float angle;
    };
    // The angle runs counter-clockwise from the positive h axis in [0, 2π). Going from (5,5) to
    // (6,4) is the direction (1,−1), which is 7π/4. Two coincident points give 0.
    const Case cases[] = {{{0, 0}, {1, 0}, 0},          {{0, 0}, {0, 1}, pi / 2},
                          {{0, 0}, {-1, 0}, pi},        {{0, 0}, {0, -1}, 3 * pi / 2},
                          {{5, 5}, {6, 4}, 7 * pi / 4}, {{0, 0}, {0, 0}, 0}};
    for (const Case& c : cases) EXPECT_NEAR(math->PointAngle(&c.a, &c.b), c.angle, 1e-6);
    // Just below the positive h axis the angle stays below 2π.
    const QvRealPoint o{0, 0}, below{1, -1e-9f};
    const float nearly = math->PointAngle(&o, &below);
    EXPECT_LT(nearly, 2 * std::numbers::pi);
    // The result stays within float distance of 2π without reaching it.
    EXPECT_GT(nearly, 6.28f);

    const QvRealPoint a{3, 4};
    // A 3-4-5 triangle.
    EXPECT_FLOAT_EQ(math->PointLength(&o, &a), 5);
    QvRealPoint out;
    const QvRealPoint b{10, 20};
    math->PointInterpolate(&a, &b, 0, &out);  // t = 0 gives b
    EXPECT_EQ(out.h, 10);
    math->PointInterpolate(&a, &b, 1, &out);  // t = 1 gives a
    EXPECT_EQ(out.v, 4);
    math->PointInterpolate(&a, &b, 2, &out);  // beyond a: b + 2(a − b)
    EXPECT_EQ(out.h, -4);
    EXPECT_EQ(out.v, -12);
    math->PointAdd(&a, &b, &out);
    // 3 + 10 = 13.
    EXPECT_EQ(out.h, 13);
    EXPECT_FLOAT_EQ(math->RealDiv(1, 4), 0.25f);
    EXPECT_NEAR(math->RealSin(pi / 6), 0.5, 1e-6);
    EXPECT_NEAR(math->RealCos(pi / 3), 0.5, 1e-6);
    EXPECT_NEAR(math->RadianToDegree(pi), 180, 1e-4);
}

TEST_F(Services, NumbersToTextAndBack) {
    struct ToText {
        float value;
        int16_t decimals;
        const char* text;
    };
    // The output buffer is length-prefixed: the first byte holds the count and the text follows.
    // 2.25 at one decimal gives "2.2", and −0.001 at two decimals prints without a minus sign.
    const ToText toText[] = {{-108, 0, "-108"},
                             {12.5f, 2, "12.50"},
                             {2.25f, 1, "2.2"},
                             {-0.001f, 2, "0.00"},
                             {1e6f, 0, "1000000"}};
    for (const ToText& c : toText) {
        unsigned char buf[256];
        ASSERT_EQ(user->RealToString(c.value, c.decimals, buf), kQvNoErr);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(buf + 1), buf[0]), c.text);
    }
    unsigned char buf[256];
    EXPECT_EQ(user->RealToString(NAN, 2, buf), kQvNotFiniteErr);

    // Builds the length-prefixed form the suite reads: a count byte, then the text.
    auto lp = [](std::string s) {
        std::string out(1, static_cast<char>(s.size()));
        return out + s;
    };
    struct FromText {
        std::string text;
        QvErr err;
        float value;
    };
    // Surrounding spaces, a plus sign and an exponent are accepted. Trailing characters, empty
    // text, nan and inf are refused, and 1e39 is a finite number too large for a float.
    const FromText fromText[] = {
        {"-108", kQvNoErr, -108},    {" 2.5 ", kQvNoErr, 2.5f},      {"+7", kQvNoErr, 7},
        {"1e3", kQvNoErr, 1000},     {"abc", kQvBadParameterErr, 0}, {"12x", kQvBadParameterErr, 0},
        {"", kQvBadParameterErr, 0}, {"nan", kQvBadParameterErr, 0}, {"inf", kQvBadParameterErr, 0},
        {"1e39", kQvRangeErr, 0}};
    for (const FromText& c : fromText) {
        const std::string text = lp(c.text);
        // A sentinel, so that a successful parse must overwrite it.
        QvReal v = -1;
        EXPECT_EQ(user->StringToReal(reinterpret_cast<const unsigned char*>(text.data()), &v),
                  c.err)
            << c.text;
        if (c.err == kQvNoErr) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
}

TEST_F(Services, DocumentSetupRedrawAndView) {
    d.width = 400;
    d.height = 300;
    QvDocumentSetup setup;
    ASSERT_EQ(document->GetDocumentSetup(&setup), kQvNoErr);
    EXPECT_EQ(setup.width, 400);
    EXPECT_EQ(setup.height, 300);
    ASSERT_EQ(document->RedrawDocument(), kQvNoErr);
    ASSERT_EQ(document->RedrawDocument(), kQvNoErr);
    // Every redraw call is counted.
    EXPECT_EQ(services.redrawCount(), 2);

    QvDocumentViewHandle v = nullptr;
    // Only view 0 exists.
    EXPECT_EQ(view->GetNthDocumentView(1, &v), kQvRangeErr);
    ASSERT_EQ(view->GetNthDocumentView(0, &v), kQvNoErr);
    QvRealPoint c;
    ASSERT_EQ(view->GetDocumentViewCenter(v, &c), kQvNoErr);
    // The view centre is the middle of the 400 × 300 document.
    EXPECT_EQ(c.h, 200);
    EXPECT_EQ(c.v, 150);
    // The view's centre pixel shows the centre; v grows downwards on screen.
    const QvViewPoint centre{500, 400}, up{500, 300};
    QvRealPoint p;
    ASSERT_EQ(view->ViewPointToArtworkPoint(v, &centre, &p), kQvNoErr);
    EXPECT_EQ(p.h, 200);
    EXPECT_EQ(p.v, 150);
    ASSERT_EQ(view->SetDocumentViewZoom(v, 2), kQvNoErr);
    ASSERT_EQ(view->ViewPointToArtworkPoint(v, &up, &p), kQvNoErr);
    EXPECT_EQ(p.v, 200);  // 100 pixels up at 200 % is 50 points
    EXPECT_EQ(view->SetDocumentViewZoom(v, 0), kQvRangeErr);
    EXPECT_EQ(view->SetDocumentViewZoom(v, NAN), kQvNotFiniteErr);
    // The dialog manager's direction: artwork point to pixel and back.
    for (Point a : {Point{200, 150}, Point{10.5, 290}, Point{-30, 0}}) {
        const QvViewPoint px = services.artworkToView(a);
        // At 200 % one pixel covers half a point, so the round trip lies within half a pixel, or
        // 0.25 points.
        ASSERT_EQ(view->ViewPointToArtworkPoint(v, &px, &p), kQvNoErr);
        EXPECT_NEAR(p.h, a.h, 0.5 / 2);
        EXPECT_NEAR(p.v, a.v, 0.5 / 2);
    }
    int local = 0;
    // A pointer that is not a view handle is refused.
    EXPECT_NE(view->GetDocumentViewCenter(reinterpret_cast<QvDocumentViewHandle>(&local), &c),
              kQvNoErr);
}

TEST_F(Services, SwatchListAndPalettes) {
    const int32_t n = swatch->CountSwatches(nullptr);
    ASSERT_GE(n, 24);
    QvColor color;
    ASSERT_EQ(swatch->GetSwatchColor(swatch->GetNthSwatch(nullptr, 0), &color), kQvNoErr);
    // Swatch 0 holds no colour, and swatch 2 is a three-component colour whose first component is
    // 1.
    EXPECT_EQ(color.kind, kQvNoneColor);
    ASSERT_EQ(swatch->GetSwatchColor(swatch->GetNthSwatch(nullptr, 2), &color), kQvNoErr);
    EXPECT_EQ(color.kind, kQvThreeColor);
    EXPECT_EQ(color.c[0], 1);
    // Indices at the count and below zero both give null.
    EXPECT_EQ(swatch->GetNthSwatch(nullptr, n), nullptr);
    EXPECT_EQ(swatch->GetNthSwatch(nullptr, -1), nullptr);
    EXPECT_NE(swatch->GetSwatchColor(nullptr, &color), kQvNoErr);

    const char* gpl =
        "GIMP Palette\nName: Test\nColumns: 2\n# comment\n255   0   0\tRed\n  0 128 255 Sky blue\n"
        "\n 10  20  30\n";
    auto colours = qv::host::parseGplPalette(gpl, "test.gpl");
    ASSERT_EQ(colours.size(), 3u);
    EXPECT_EQ(colours[1].name, "Sky blue");
    // The unnamed colour 10 20 30 is named by its hex value: 0a, 14, 1e.
    EXPECT_EQ(colours[2].name, "#0a141e");
    EXPECT_DOUBLE_EQ(colours[1].color.c[1], 128 / 255.0);
    qv::host::replaceColourSwatches(d.swatches, colours);
    // The replacement keeps the [None] and [Registration] swatches first and follows them with the
    // three palette colours.
    ASSERT_EQ(swatch->CountSwatches(nullptr), 5);
    EXPECT_EQ(d.swatches[0].name, "[None]");
    EXPECT_EQ(d.swatches[1].name, "[Registration]");
    EXPECT_EQ(d.swatches[2].name, "Red");

    // The bad texts are empty text, a wrong header, a line with two numbers, a component of 300,
    // no colours at all, and a number run into letters.
    const char* bad[] = {"",
                         "not a palette\n1 2 3\n",
                         "GIMP Palette\n1 2\n",
                         "GIMP Palette\n1 2 300 x\n",
                         "GIMP Palette\n# nothing\n",
                         "GIMP Palette\n1 2 3x\n"};
    for (const char* text : bad) {
        try {
            qv::host::parseGplPalette(text, "bad.gpl");
            ADD_FAILURE() << "accepted: " << text;
        } catch (const qv::host::PaletteError& e) {
            // The message starts with the file name and a colon.
            EXPECT_EQ(std::string(e.what()).rfind("bad.gpl:", 0), 0u) << e.what();
        }
    }
}

TEST_F(Services, PathStyleRoundTripKeepsTheDocumentsValues) {
    const ArtId compound = d.create(ArtType::CompoundPath, layer, 0);
    const ArtId member = addPath(compound, {{0, 0}, {1, 1}});
    Style s;
    s.strokeWidth = 0.1;  // not exact in single precision
    s.strokePaint = true;
    s.stroke = Color{4, {0.3, 0, 0, 0}, "url(#g)"};
    s.dash.assign(40, 0.7);  // longer than the interface's 32 entries
    d.modify(compound).style = s;
    QvPathStyle st;
    // A member has no style of its own here, so it reads its compound's style. That style's 40
    // dashes come back as the interface's 32.
    ASSERT_EQ(style->GetPathStyle(artHandle(member), &st),
              kQvNoErr);  // a member reads its compound's
    EXPECT_EQ(st.stroke.dashCount, 32);
    st.evenOdd = 1;
    // The write goes to the compound. Its double width, its 40 dashes and its paint reference
    // survive, because the values passed back equal what was read.
    ASSERT_EQ(style->SetPathStyle(artHandle(member), &st), kQvNoErr);
    const Style& now = d.find(compound)->style;
    EXPECT_TRUE(now.evenOdd);
    EXPECT_EQ(now.strokeWidth, 0.1);
    EXPECT_EQ(now.dash.size(), 40u);
    EXPECT_EQ(now.stroke.ref, "url(#g)");
    st.stroke.width = -1;
    // A negative stroke width is refused.
    EXPECT_EQ(style->SetPathStyle(artHandle(member), &st), kQvRangeErr);
    st.stroke.width = 1;
    st.fill.color.kind = 9;
    // An unknown colour kind is refused.
    EXPECT_EQ(style->SetPathStyle(artHandle(member), &st), kQvRangeErr);

    // Blend style: modes 0..15, opacity 0..1.
    EXPECT_EQ(blend->SetBlendingMode(artHandle(compound), 15), kQvNoErr);
    EXPECT_EQ(blend->SetBlendingMode(artHandle(compound), 16), kQvRangeErr);
    EXPECT_EQ(blend->SetBlendingMode(artHandle(compound), -1), kQvRangeErr);
    EXPECT_EQ(blend->SetOpacity(artHandle(compound), 0.25f), kQvNoErr);
    EXPECT_EQ(blend->GetOpacity(artHandle(compound)), 0.25f);
    EXPECT_EQ(blend->SetOpacity(artHandle(compound), 1.5f), kQvRangeErr);
    // The refused mode 16 left the accepted 15 in place.
    EXPECT_EQ(d.find(compound)->blendMode, 15);
}

TEST_F(Services, SegmentsReadAndWrittenBackKeepDoublePrecision) {
    // 0.1 and 1/3 have no exact float form. Read as floats and written back unchanged, they must
    // keep their doubles, and only the changed coordinate is replaced.
    const ArtId p = addPath(layer, {{0.1, 1.0 / 3}, {2, 2}});
    QvPathSegment s[2];
    ASSERT_EQ(path->GetPathSegments(artHandle(p), 0, 2, s), kQvNoErr);
    s[1].p.h = 5;
    ASSERT_EQ(path->SetPathSegments(artHandle(p), 0, 2, s), kQvNoErr);
    EXPECT_EQ(d.find(p)->segments[0].p, (Point{0.1, 1.0 / 3}));
    EXPECT_EQ(d.find(p)->segments[1].p.h, 5);
}

// A handle the plug-in draws onto its anchor lies exactly on the anchor's double, even where
// the anchor is not representable in single precision; other handles take the written value.
TEST_F(Services, HandlesDrawnOntoTheirAnchorLieExactlyOnIt) {
    const ArtId p = addPath(layer, {{0.1, 1.0 / 3}});
    d.modify(p).segments[0].in = {7.7, 8.8};
    d.modify(p).segments[0].out = {9.9, 1.0 / 3};
    QvPathSegment s;
    ASSERT_EQ(path->GetPathSegments(artHandle(p), 0, 1, &s), kQvNoErr);
    s.in = s.p;      // both coordinates onto the anchor
    s.out.h = 2.5f;  // moved elsewhere; its vertical was and stays on the anchor's
    ASSERT_EQ(path->SetPathSegments(artHandle(p), 0, 1, &s), kQvNoErr);
    const Segment& seg = d.find(p)->segments[0];
    // The in handle was written as the anchor's own float values, so it is stored as the anchor's
    // exact double.
    EXPECT_EQ(seg.in, seg.p);
    EXPECT_EQ(seg.out, (Point{2.5, 1.0 / 3}));
}

TEST_F(Services, BezierSuiteDividesAndMeasures) {
    QvRealBezier line, first, second;
    const QvRealPoint p0{0, 0}, p1{1, 0}, p2{2, 0}, p3{3, 0};
    bezier->Set(&line, &p0, &p1, &p2, &p3);
    // Control points evenly spaced on a line give a straight segment of length 3.
    EXPECT_NEAR(bezier->Length(&line, 0), 3, 1e-6);
    // With evenly spaced control points, t = 0.25 falls at 0.25 × 3 = 0.75.
    bezier->Divide(&line, 0.25f, &first, &second);
    EXPECT_FLOAT_EQ(first.p3.h, 0.75f);
    EXPECT_FLOAT_EQ(second.p0.h, 0.75f);
    bezier->Divide(&line, -1, &first, &second);  // extrapolated
    // At t = −1 the point lies at −1 × 3 = −3, before the start.
    EXPECT_FLOAT_EQ(first.p3.h, -3);
    // The parabola cubic of the document tests: √5 + asinh(2)/2.
    const QvRealBezier parabola{{0, 0}, {2.0f / 3, 4.0f / 3}, {4.0f / 3, 4.0f / 3}, {2, 0}};
    EXPECT_NEAR(bezier->Length(&parabola, 0), std::sqrt(5.0) + std::asinh(2.0) / 2, 1e-5);
}

TEST(ServicesBinding, ScopesNestAndUnbound) {
    Document a, b;
    HostServices sa(&a), sb(&b);
    EXPECT_EQ(HostServices::current(), nullptr);
    {
        // Each scope makes its services current. Leaving an inner scope restores the outer one,
        // and leaving the last scope leaves none bound.
        HostServices::Scope outer(sa);
        {
            HostServices::Scope inner(sb);
            EXPECT_EQ(HostServices::current(), &sb);
        }
        EXPECT_EQ(HostServices::current(), &sa);
    }
    EXPECT_EQ(HostServices::current(), nullptr);
    // Unbound suite calls answer errors.
    SuiteRegistry r;
    // A registry whose suites run with no services bound: calls answer errors rather than act on
    // any document.
    qv::host::registerHostSuites(r);
    auto* art = acquire<QvArtSuite>(r, kQvArtSuite, kQvArtSuiteVersion);
    QvArtHandle h = nullptr;
    EXPECT_NE(art->NewArt(kQvPathArt, kQvPlaceAboveAll, nullptr, &h), kQvNoErr);
    auto* mem = acquire<QvMdMemorySuite>(r, kQvMdMemorySuite, kQvMdMemorySuiteVersion);
    QvMemHandle m = nullptr;
    EXPECT_NE(mem->NewHandle(4, &m), kQvNoErr);
}

}  // namespace
