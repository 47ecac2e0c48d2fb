// The selection list: the host's array of selected art handles, held in the globals block
// while a filter dialog is open or for one run. Entries may be null (members of a
// selected compound path); consumers skip them.
#pragma once

#include "api/host_api.h"

// Gather the list from the deliverable's match records; a list without matches is
// released (count -1). Returns the host's code on failure.
QvErr selectionGather(void);
// Dispose of the list's handle (once) and mark it not gathered.
void selectionRelease(void);
// Number of entries, -1 when not gathered.
int32_t selectionCount(void);
// Entry `index` (0 .. count - 1); null for blanked entries or outside the list.
QvArtHandle selectionArt(int32_t index);
// Blank every entry that is a member of the compound path `compound`; returns the code of
// a failing walk over its members.
QvErr selectionBlankMembers(QvArtHandle compound);
