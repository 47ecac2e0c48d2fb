// Path data parsed ahead of the import's walk over the elements.
//
// Reading the numbers of path data is most of the work of importing a large drawing, and
// each path's data reads on its own. So before the walk, the data of every element named
// path is read at once, on two or more threads when there is enough of it. The walk then
// takes each element's result instead of reading the data itself; the outcome (subpaths,
// or the error and its message) is what reading it then would have given.
#pragma once

#include <pugixml.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "svg/geometry.h"

namespace qv::svg::detail {

class PathDataAhead {
  public:
    // Below this many bytes of path data in all, one thread reads it.
    static constexpr std::size_t kParallelFrom = 256 * 1024;

    PathDataAhead() = default;
    // Reads the "d" of every element under `root` whose local name is path. `threads`: how
    // many to use at most (0: as many as the machine has cores).
    explicit PathDataAhead(pugi::xml_node root, unsigned threads = 0);

    // The result for the element's "d" value (the parse tree's own text, by address): taken
    // out, so that a second call for the same value answers nothing. Nothing also when the
    // element was not read ahead.
    struct Parsed {
        bool ok = false;
        std::vector<Subpath> subpaths;
        std::string error;
    };
    std::optional<Parsed> take(const char* d);

  private:
    std::vector<Parsed> results_;
    std::unordered_map<const char*, std::size_t> index_;
};

}  // namespace qv::svg::detail
