// The generic check of a filter's tables against its parameter block: the filter record,
// the block's layout, the dialog's items, popups, read-back order, pages, value pickers and
// presets. Every filter's tables are checked by it; a broken table yields one problem per
// fault, each naming the item or field.
#pragma once

#include <string>
#include <vector>

#include "dialog.h"
#include "filter.h"

namespace qv::test {

// The problems found in `filter`'s tables; empty when they are sound. Presets are applied
// to a block filled with the filter's defaults, without host suites.
std::vector<std::string> checkFilterTables(const QvFilterDefinition& filter);

}  // namespace qv::test
