// Suite pointers and the acquisition and release of the deliverable's suite table.
#include "suites.h"

#include <stdio.h>

#include "filter.h"

const QvBlocksSuite* sBlocks = nullptr;
const QvAccessSuite* sAccess = nullptr;
const QvMdMemorySuite* sMdMemory = nullptr;
const QvRealMathSuite* sRealMath = nullptr;
const QvArtSuite* sArt = nullptr;
const QvUserSuite* sUser = nullptr;
const QvDocumentSuite* sDocument = nullptr;
const QvDocumentViewSuite* sDocumentView = nullptr;
const QvUndoSuite* sUndo = nullptr;
const QvMatchingArtSuite* sMatchingArt = nullptr;
const QvPathSuite* sPath = nullptr;
const QvPathStyleSuite* sPathStyle = nullptr;
const QvRandomSuite* sRandom = nullptr;
const QvUnusedSuite* sTag = nullptr;
const QvBlendStyleSuite* sBlendStyle = nullptr;
const QvTransformArtSuite* sTransformArt = nullptr;
const QvEnvelopeSuite* sEnvelope = nullptr;
const QvSymbolSuite* sSymbol = nullptr;
const QvSwatchListSuite* sSwatchList = nullptr;
const QvUnusedSuite* sShapeConstruction = nullptr;
const QvRealBezierSuite* sRealBezier = nullptr;
const QvMenuSuite* sMenu = nullptr;
const QvFilterSuite* sFilter = nullptr;
const QvADMBasicSuite* sADMBasic = nullptr;
const QvADMDialogSuite* sADMDialog = nullptr;
const QvADMItemSuite* sADMItem = nullptr;
const QvUnusedSuite* sADMIcon = nullptr;
const QvUnusedSuite* sADMNotifier = nullptr;
const QvADMListSuite* sADMList = nullptr;
const QvADMEntrySuite* sADMEntry = nullptr;
const QvADMTrackerSuite* sADMTracker = nullptr;

namespace {

// PluginMain calls (outside "SP Access") now holding the suites. Calls nest while a modal
// dialog is open; only the outermost acquires and releases.
int16_t gNesting = 0;

}  // namespace

QvErr suitesAcquire(const QvBasicSuite* basic) {
    if (gNesting != 0) {
        ++gNesting;
        return kQvNoErr;
    }
    QvErr result = kQvNoErr;
    if (!basic || !basic->AcquireSuite) {
        result = kQvBadParameterErr;
    } else {
        for (const QvSuiteEntry& entry : kQvFilter.suites) {
            result = basic->AcquireSuite(entry.name, entry.version, entry.pointer);
            if (result == kQvNoErr) continue;
            *entry.pointer = nullptr;
            // Until the dialog manager's basic suite is here nobody can be told; the
            // handlers check the pointers they need.
            if (!sADMBasic) continue;
            char text[256];
            snprintf(text, sizeof text, "Suite Loading Error: %d, suite: %s, version: %d!",
                     static_cast<int>(result), entry.name, static_cast<int>(entry.version));
            sADMBasic->MessageAlert(text);
            break;
        }
    }
    ++gNesting;
    return result;
}

QvErr suitesRelease(const QvBasicSuite* basic) {
    QvErr result = kQvNoErr;
    if (gNesting == 1 && basic && basic->ReleaseSuite) {
        for (const QvSuiteEntry& entry : kQvFilter.suites) {
            // A suite whose acquisition failed was never ours to release.
            if (!*entry.pointer) continue;
            result = basic->ReleaseSuite(entry.name, entry.version);
            if (result != kQvNoErr) break;
            *entry.pointer = nullptr;
        }
    }
    if (gNesting > 0) --gNesting;
    return result;
}

int16_t suitesNesting(void) {
    return gNesting;
}

void suitesResetNesting(void) {
    gNesting = 0;
}
