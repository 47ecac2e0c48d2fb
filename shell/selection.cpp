// The selection list: the host's array of selected art handles, kept in the globals block.
#include "selection.h"

#include "filter.h"
#include "globals.h"
#include "suites.h"

namespace {

QvArtHandle* entries() {
    return static_cast<QvArtHandle*>(*gGlobals->selection);
}

QvErr perEntryPass() {
    if (!sArt) return kQvSuiteNotFoundErr;
    for (int32_t i = 0; i < gGlobals->selectionCount; ++i) {
        QvArtHandle art = entries()[i];
        if (!art) continue;
        // The bounds are only a check that the art is still valid.
        QvRealRect bounds;
        QvErr error = sArt->GetArtBounds(art, &bounds);
        if (error != kQvNoErr) return error;
        int16_t type = kQvUnknownArt;
        // This call's code is not checked; if it fails, type stays kQvUnknownArt and the entry is
        // left unblanked.
        sArt->GetArtType(art, &type);
        if (type == kQvCompoundPathArt) {
            error = selectionBlankMembers(art);
            if (error != kQvNoErr) return error;
        }
    }
    return kQvNoErr;
}

}  // namespace

QvErr selectionGather(void) {
    if (!gGlobals) return kQvBadParameterErr;
    QV_REQUIRE_SUITE(sMatchingArt);
    // A list still held is given back before a new one is asked for.
    if (gGlobals->selection) selectionRelease();
    gGlobals->selection = nullptr;
    QvErr error = sMatchingArt->GetMatchingArt(kQvFilter.matchSpecs.rows,
                                               static_cast<int16_t>(kQvFilter.matchSpecs.count),
                                               &gGlobals->selection, &gGlobals->selectionCount);
    if (error != kQvNoErr) return error;
    // There are three outcomes. Zero matches, or a positive count without a usable handle, end as
    // a released list (null handle, count -1). A negative count from the host is kept as it
    // stands. Only a positive count with memory behind it goes on to the pass.
    if (gGlobals->selectionCount == 0 ||
        (gGlobals->selectionCount > 0 && (!gGlobals->selection || !*gGlobals->selection))) {
        selectionRelease();
        return kQvNoErr;
    }
    if (gGlobals->selectionCount < 0) return kQvNoErr;
    if (!kQvFilter.perEntryPass) return kQvNoErr;
    error = perEntryPass();
    // When the pass fails, the list is released rather than held with only some members blanked.
    if (error != kQvNoErr) selectionRelease();
    return error;
}

void selectionRelease(void) {
    if (!gGlobals) return;
    if (gGlobals->selection) {
        if (sMdMemory) sMdMemory->DisposeHandle(gGlobals->selection);
        gGlobals->selection = nullptr;
    }
    gGlobals->selectionCount = -1;
}

int32_t selectionCount(void) {
    if (!gGlobals) return -1;
    // A positive count with no memory behind it reads as not gathered, so callers loop over
    // nothing.
    if (gGlobals->selectionCount > 0 && (!gGlobals->selection || !*gGlobals->selection)) return -1;
    return gGlobals->selectionCount;
}

QvArtHandle selectionArt(int32_t index) {
    if (!gGlobals || !gGlobals->selection || !*gGlobals->selection) return nullptr;
    if (index < 0 || index >= gGlobals->selectionCount) return nullptr;
    return entries()[index];
}

// A path selected both by itself and through its compound path is then handled once.
QvErr selectionBlankMembers(QvArtHandle compound) {
    QV_REQUIRE_SUITE(sArt);
    if (!gGlobals || !gGlobals->selection || !*gGlobals->selection) return kQvNoErr;
    QvArtHandle child = nullptr;
    QvErr error = sArt->GetArtFirstChild(compound, &child);
    if (error != kQvNoErr) return error;
    // The walk goes from the first child through its siblings, comparing each child with every
    // entry. For the list [compound, A, B], where A and B are its members, the result is
    // [compound, null, null]; the compound's own entry stays.
    while (child) {
        QvArtHandle* list = entries();
        for (int32_t j = 0; j < gGlobals->selectionCount; ++j)
            if (list[j] == child) list[j] = nullptr;
        error = sArt->GetArtSibling(child, &child);
        if (error != kQvNoErr) return error;
    }
    return kQvNoErr;
}
