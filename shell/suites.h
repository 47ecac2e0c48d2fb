// The shell's suite pointers: one static pointer per host suite. A deliverable's suite
// table names the ones it acquires; the others stay null. Every pointer is null outside
// a message, and also inside one when its acquisition failed: callers check before use.
#pragma once

#include "api/host_api.h"

extern const QvBlocksSuite* sBlocks;
extern const QvAccessSuite* sAccess;
extern const QvMdMemorySuite* sMdMemory;
extern const QvRealMathSuite* sRealMath;
extern const QvArtSuite* sArt;
extern const QvUserSuite* sUser;
extern const QvDocumentSuite* sDocument;
extern const QvDocumentViewSuite* sDocumentView;
extern const QvUndoSuite* sUndo;
extern const QvMatchingArtSuite* sMatchingArt;
extern const QvPathSuite* sPath;
extern const QvPathStyleSuite* sPathStyle;
extern const QvRandomSuite* sRandom;
extern const QvUnusedSuite* sTag;
extern const QvBlendStyleSuite* sBlendStyle;
extern const QvTransformArtSuite* sTransformArt;
extern const QvEnvelopeSuite* sEnvelope;
extern const QvSymbolSuite* sSymbol;
extern const QvSwatchListSuite* sSwatchList;
extern const QvUnusedSuite* sShapeConstruction;
extern const QvRealBezierSuite* sRealBezier;
extern const QvMenuSuite* sMenu;
extern const QvFilterSuite* sFilter;
extern const QvADMBasicSuite* sADMBasic;
extern const QvADMDialogSuite* sADMDialog;
extern const QvADMItemSuite* sADMItem;
extern const QvUnusedSuite* sADMIcon;
extern const QvUnusedSuite* sADMNotifier;
extern const QvADMListSuite* sADMList;
extern const QvADMEntrySuite* sADMEntry;
extern const QvADMTrackerSuite* sADMTracker;

// Returns kQvSuiteNotFoundErr from the calling function when a suite it needs is missing.
#define QV_REQUIRE_SUITE(suite)                   \
    do {                                          \
        if (!(suite)) return kQvSuiteNotFoundErr; \
    } while (0)

// The address of a suite pointer as a suite table row stores it.
#define QV_SUITE_SLOT(pointer) (reinterpret_cast<const void**>(&(pointer)))

// A row of a filter's suite table (filter.h), from the suite's name macro and the shell's
// pointer: QV_SUITE(kQvPathSuite, sPath).
#define QV_SUITE(name, pointer) \
    { name, name##Version, QV_SUITE_SLOT(pointer) }

// Acquire the deliverable's suite table (kQvFilter.suites) through `basic`. Only the
// outermost call walks the table; nested calls only count. Failures before "ADM Basic
// Suite" is acquired are passed over (the pointer stays null); a failure after it is
// announced with the dialog manager's basic alert and ends the walk with its code.
QvErr suitesAcquire(const QvBasicSuite* basic);
// Release the table at the end of the outermost call, in table order, stopping at the
// first failing release. Suites whose acquisition failed are not released. Returns 0 or
// the failing release's code.
QvErr suitesRelease(const QvBasicSuite* basic);
// Number of PluginMain calls currently holding the suites (0 between messages).
int16_t suitesNesting(void);
// Set the nesting counter (reload starts again from 0).
void suitesResetNesting(void);
