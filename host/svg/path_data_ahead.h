// Path data read ahead of the import's walk over the elements.
//
// Reading the numbers of path data is most of the work of importing a large drawing, and
// each path's data reads on its own. So the data of every element named path is listed in
// document order, cut into batches, and read by helper threads while the walk goes on: the
// walk takes each element's result as it meets the element, reading the batch itself when no
// helper has started it yet, and waiting only for a batch a helper is in the middle of. The
// outcome (subpaths, or the error and its message) is what reading the data then would have
// given.
#pragma once

#include <pugixml.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "svg/geometry.h"
#include "system/parallel.h"

namespace qv::svg::detail {

class PathDataAhead {
  public:
    // Below this many bytes of text from the first path data on, no helper starts: the walk
    // reads each path as it meets it.
    static constexpr std::size_t kParallelFrom = 256 * 1024;

    // Lists the "d" of every element under `root` whose local name is path and starts the
    // helpers. Only values that lie in `text`, the buffer the tree was parsed in place from,
    // are listed: the walk may remove elements, and a value the parser allocated itself (a
    // resolved reference) goes with its element, while `text` stays. The walk reads the
    // others itself. `threads`: how many threads read, the walk's own included, at most (0:
    // as many as the machine has cores). `text` must outlive this object, which stops and
    // joins its helpers when it goes.
    PathDataAhead(pugi::xml_node root, std::string_view text, unsigned threads = 0);
    PathDataAhead(const PathDataAhead&) = delete;
    PathDataAhead& operator=(const PathDataAhead&) = delete;

    // The result for the element's "d" value (the parse tree's own text, by address): taken
    // out, so that a second call for the same value answers nothing. Nothing also when the
    // element was not listed. Called from one thread only; an exception a helper met while
    // reading the batch (out of memory) is thrown here.
    struct Parsed {
        std::string_view text;  // the value read
        bool ok = false;
        std::vector<Subpath> subpaths;
        std::string error;        // what is wrong, when not ok
        std::size_t errorAt = 0;  // where, as an offset into text
    };
    std::optional<Parsed> take(const char* d);

  private:
    void read(std::size_t from, std::size_t to);  // the listed values [from, to)

    std::vector<const char*> data_;  // listed values, document order
    std::vector<Parsed> results_;    // by listed value
    std::vector<bool> taken_;        // by listed value
    std::unordered_map<const char*, std::size_t> index_;
    std::size_t cursor_ = 0;  // the value the walk most likely asks for next
    std::optional<sys::WorkAhead> batches_;
};

}  // namespace qv::svg::detail
