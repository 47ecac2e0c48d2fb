// The dialog manager's suite tables, as plug-ins acquire them: ADM Basic 2, ADM Dialog 3,
// ADM Item 4, ADM List 1, ADM Entry 2, ADM Tracker 1, and ADM Icon 1 and ADM Notifier 1
// (acquired, never called: empty tables).
//
// Every operation goes to the installed DialogManager (manager.h). A null or dead handle,
// or no installed manager, gives a neutral answer (nothing done, 0, null, false).
#pragma once

#include "api/adm_basic.h"
#include "api/adm_dialog.h"
#include "api/adm_entry.h"
#include "api/adm_item.h"
#include "api/adm_list.h"
#include "api/adm_tracker.h"
#include "api/ai_unused.h"
#include "host/services/suite_registry.h"

namespace qv::adm {

// GetIndexString's answers besides 0.
inline constexpr QvErr kNoSuchStringErr = QV_FOURCC('!', 'S', 't', 'r');  // entry missing
// (a bad buffer or size answers kQvBadParameterErr)

const QvADMBasicSuite& admBasicSuite();
const QvADMDialogSuite& admDialogSuite();
const QvADMItemSuite& admItemSuite();
const QvADMListSuite& admListSuite();
const QvADMEntrySuite& admEntrySuite();
const QvADMTrackerSuite& admTrackerSuite();

}  // namespace qv::adm

namespace qv::host {
// Adds the dialog manager's suites to the registry.
void registerDialogSuites(SuiteRegistry& registry);
}  // namespace qv::host
