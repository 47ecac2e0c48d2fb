#include "svg/path_data_ahead.h"

#include <cstring>
#include <string_view>

#include "system/parallel.h"

namespace qv::svg::detail {

namespace {

bool namedPath(const char* qname) {
    const std::string_view name(qname);
    const std::size_t colon = name.rfind(':');
    return (colon == std::string_view::npos ? name : name.substr(colon + 1)) == "path";
}

}  // namespace

PathDataAhead::PathDataAhead(pugi::xml_node root, unsigned threads) {
    std::vector<std::string_view> data;
    std::size_t bytes = 0;
    for (pugi::xml_node n = root; n;) {
        if (n.type() == pugi::node_element && namedPath(n.name())) {
            if (pugi::xml_attribute d = n.attribute("d")) {
                const char* text = d.value();
                if (index_.emplace(text, data.size()).second) {
                    data.emplace_back(text, std::strlen(text));
                    bytes += data.back().size();
                }
            }
        }
        // Depth first, document order, without recursion.
        if (n.first_child()) {
            n = n.first_child();
            continue;
        }
        while (n && n != root && !n.next_sibling()) n = n.parent();
        n = n && n != root ? n.next_sibling() : pugi::xml_node();
    }
    results_.resize(data.size());
    if (threads == 0) threads = sys::coreCount();
    sys::splitWork(
        data.size(), bytes < kParallelFrom ? 1 : threads,
        [&](std::size_t i) { return data[i].size(); },
        [&](std::size_t from, std::size_t to) {
            for (std::size_t i = from; i < to; ++i) {
                Parsed& r = results_[i];
                r.ok = parsePathData(data[i], r.subpaths, &r.error);
            }
        });
}

std::optional<PathDataAhead::Parsed> PathDataAhead::take(const char* d) {
    const auto it = index_.find(d);
    if (it == index_.end()) return std::nullopt;
    std::optional<Parsed> out(std::move(results_[it->second]));
    index_.erase(it);
    return out;
}

}  // namespace qv::svg::detail
