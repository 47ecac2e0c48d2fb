// Runs a scenario (scenario.h) in a host session and prints what happened in one fixed text
// format: start-up, the About box, each case (Get Parameters with its dialog, then Go) and
// repeat (Go alone on the kept block) with its result codes, what the dialogs showed, the
// kept parameter block in hex and the resulting art, then shut-down.
//
// Numbers print as the shortest text that reads back as the same double, the same on every
// platform whose C++ library formats by the standard's rules; texts escape everything but
// printable ASCII. Two hosts that print the same text computed the same results.
#pragma once

#include <functional>
#include <iosfwd>
#include <memory>
#include <string>

#include "document/document.h"
#include "scenario.h"

namespace qv::host {
class PluginModule;
}

namespace qv::scenario {

// Opens the plug-in a scenario names ("angulon"); throws with a message naming the plug-in
// and the problem when it cannot.
using ModuleOpener = std::function<std::unique_ptr<host::PluginModule>(const std::string& filter)>;

// Runs `scenario` in a new host session (no other may be open) and prints it on `out`.
// Returns 0 when every message was sent as planned (a cancelled or failed filter run is a
// result like any other), 1 when the plug-in could not be opened or started.
int runScenario(const Scenario& scenario, const ModuleOpener& open, std::ostream& out);

// The art of `document` below its root: one line for each art object, indented by depth,
// and one for each anchor of a path (anchor, incoming and outgoing handle, corner flag).
void printArt(const doc::Document& document, std::ostream& out);

// The shortest text that reads back as `value` ("0.1", "-2.5e-07", "nan").
std::string formatNumber(double value);

}  // namespace qv::scenario
