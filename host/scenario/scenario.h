// A scenario: one filter run through a fixed series of messages on a small drawing, so that
// two hosts (qvhost on this machine's libraries, the Windows test host on the DLLs) can be
// compared by their printed results, byte for byte.
//
// The file is text, one statement a line; '#' starts a comment line. Words are separated
// by blanks; a word may be "quoted" (\" and \\ inside), also after "key=".
//
//   filter angulon                  the deliverable (qvhost's names: angulon, QV27_Angulon)
//   seed 7                          the host's random seed (default 1)
//   size 400 300                    the artboard in points (default 612 792)
//   swatch "Sea" 0.1 0.4 0.8        a colour swatch, RGB from 0 to 1 (the document's own
//                                   swatches are replaced once any is given)
//   layer "Front" [locked] [hidden] a layer; later layers lie in front
//   path KEY=VALUE... d="M ..."     a path on the last layer (a later one lies in front)
//   compound KEY=VALUE... d="..."   a compound path: one member path per subpath
//   case "name" [ACTION...]         the filter with its dialog: the dialog actions of
//                                   `qvhost apply` (--preset TEXT, --set ID=VALUE,
//                                   --check ID=0|1, --choose ID=TEXT|INDEX, --press TEXT|ID,
//                                   --pick ID=H,V, --page N), then OK, or Cancel with --cancel
//   repeat "name"                   the filter again without its dialog, on the kept block
//
// Path keys: fill= and stroke= (#rrggbb or none), stroke-width=, opacity=, evenodd (a word
// alone), d= (SVG path data, the y axis pointing down from the artboard's top as in SVG).
// Every case and repeat starts from the drawing as written, with every path selected that
// a user could change.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "document/document.h"
#include "host/dialogs/events.h"

namespace qv::scenario {

// A scenario file that cannot be read; the message names the file, the line and the
// problem.
class ScenarioError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct Step {
    enum class Kind { Case, Repeat };
    Kind kind = Kind::Case;
    std::string name;
    std::vector<adm::Event> actions;  // Case: the dialog actions, in order
    bool cancel = false;              // Case: the dialog ends with Cancel
};

struct Scenario {
    std::string filter;
    std::uint64_t seed = 1;
    doc::Document drawing;
    std::vector<Step> steps;
};

// Reads a scenario from its text; `source` names it in error messages.
Scenario parseScenario(std::string_view text, const std::string& source);

}  // namespace qv::scenario
