// Filter registration and the parameter-block cycle: Get Parameters runs the dialog on the
// block, Go runs the engine in final mode.
#include <string.h>

#include "block.h"
#include "dialog.h"
#include "error_report.h"
#include "filter.h"
#include "globals.h"
#include "host_strings.h"
#include "plugin.h"
#include "selection.h"
#include "suites.h"

namespace {

// Category and title are read with at most this many bytes.
constexpr int32_t kMenuStringMax = 65;

// Whether a kept block can be run safely. A block comes back from outside the plug-in (a
// file, another host): a real that is not finite would change some art and not the rest,
// and a count far past its limit would keep the engine busy for hours or run past what a
// run can hold. Everything else the engine takes as the block holds it: coordinates and the
// zoom can lie beyond the dialog's limits (the view's centre of a large drawing does), and
// the block itself enforces nothing.
bool blockRunnable(const void* block) {
    const QvDialogSpec* d = kQvFilter.dialog;
    if (!d) return true;
    for (const QvItemSpec& item : d->items) {
        if (item.field == kQvNoField) continue;
        if (item.kind != kQvItemFloat && item.kind != kQvItemInt) continue;
        const int32_t count = (item.flags & kQvItemPerSet) ? d->sets.count : 1;
        for (int32_t i = 0; i < count; ++i) {
            if (item.kind == kQvItemFloat) {
                const QvReal value = blockGetReal(block, item.field + i);
                if (!(value - value == 0.0f)) return false;  // NaN or infinite
            } else if (item.min < item.max) {
                const double value = blockGetInt(block, item.field + i);
                if (!(value >= item.min && value <= item.max)) return false;
            }
        }
    }
    return true;
}

}  // namespace

QvErr registerFilter(QvMessageData* message) {
    QV_REQUIRE_SUITE(sADMBasic);
    char category[kMenuStringMax + 1] = {};
    char title[kMenuStringMax + 1] = {};
    // One pair only: entries 1 and 2 of the menu list. An unreadable or empty category
    // registers nothing.
    if (sADMBasic->GetIndexString(message->self, kQvMenuStringList, 1, category, kMenuStringMax) !=
        kQvNoErr)
        category[0] = 0;
    int32_t count = 0;
    if (category[0] != 0) {
        QV_REQUIRE_SUITE(sFilter);
        QV_REQUIRE_SUITE(sMenu);
        if (sADMBasic->GetIndexString(message->self, kQvMenuStringList, 2, title, kMenuStringMax) !=
            kQvNoErr)
            title[0] = 0;
        QvFilterMenuData menu;
        menu.category = toLengthPrefixed(category);
        menu.title = toLengthPrefixed(title);
        QvErr error =
            sFilter->AddFilter(message->self, kQvFilter.pluginName, &menu, 0, &gGlobals->filter);
        if (error != kQvNoErr) return error;
        QvMenuItemHandle item = nullptr;
        error = sFilter->GetFilterMenuItem(gGlobals->filter, &item);
        if (error != kQvNoErr) return error;
        error = sMenu->UpdateMenuItemAutomatically(item, kQvAutoEnableMenuItem, 0, 0,
                                                   kQvPathArtMask, 0, 0, 0);
        if (error != kQvNoErr) return error;
        count = 1;
    }
    gGlobals->filterCount = count;
    return kQvNoErr;
}

QvErr getFilterParameters(QvFilterMessage* message) {
    // Only the registered filter has a dialog.
    if (!gGlobals || gGlobals->filterCount < 1 || message->filter != gGlobals->filter)
        return kQvBadParameterErr;
    if (kQvFilter.blockSize <= 0 || kQvFilter.blockSize > kQvMaxBlockBytes)
        return kQvBadParameterErr;

    if (!message->parameters) {
        QV_REQUIRE_SUITE(sMdMemory);
        QvErr error = sMdMemory->NewHandle(kQvFilter.blockSize, &message->parameters);
        if (error != kQvNoErr) return error;
        if (!message->parameters || !*message->parameters) return kQvNoMemoryBlockErr;
        kQvFilter.fillDefaults(*message->parameters);
    }
    if (!*message->parameters) return kQvNoMemoryBlockErr;
    gGlobals->dialogAccepted = 0;
    QV_REQUIRE_SUITE(sADMDialog);
    QV_REQUIRE_SUITE(sUndo);

    void* block = *message->parameters;
    unsigned char saved[kQvMaxBlockBytes];
    memcpy(saved, block, static_cast<size_t>(kQvFilter.blockSize));

    int32_t closedBy = sADMDialog->Modal(message->d.self, kQvFilter.pluginName, kQvFilterDialog, 0,
                                         kQvFilter.dialogInit, block);
    if (closedBy == 1) {
        gGlobals->dialogAccepted = 1;
        return kQvNoErr;
    }

    // Any other close takes back every preview and every change of the block.
    QvErr error = sUndo->UndoChanges();
    if (error != kQvNoErr) return error;
    memcpy(block, saved, static_cast<size_t>(kQvFilter.blockSize));
    blockSetInt(block, kQvFilter.fields.previewCurrent, 0);
    selectionRelease();
    return kQvStopErr;
}

QvErr goFilter(QvFilterMessage* message) {
    // Without a block there is nothing to run.
    if (!message->parameters || !*message->parameters) return kQvNoErr;
    void* block = *message->parameters;
    blockSetInt(block, kQvFilter.fields.finalRun, 1);
    // A kept block run again without its dialog (or after a dialog that did not close
    // with OK) has no preview on the document, whatever its previewCurrent says: the run
    // computes afresh, on a block it can run.
    const bool fromDialog = gGlobals && gGlobals->dialogAccepted;
    if (gGlobals) gGlobals->dialogAccepted = 0;
    if (!fromDialog) {
        blockSetInt(block, kQvFilter.fields.previewCurrent, 0);
        if (!blockRunnable(block)) return kQvBadParameterErr;
    }
    // The engine's code goes back to the host: a run that stopped part way is a failure
    // (the error report shows it), never a success with some of the art left unchanged.
    return kQvFilter.engine(block);
}
