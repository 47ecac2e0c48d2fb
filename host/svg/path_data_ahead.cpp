#include "svg/path_data_ahead.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <string_view>
#include <thread>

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
    const auto readRange = [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            Parsed& r = results_[i];
            r.ok = parsePathData(data[i], r.subpaths, &r.error);
        }
    };

    if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
    threads = static_cast<unsigned>(std::min<std::size_t>(threads, data.size()));
    if (bytes < kParallelFrom || threads < 2) {
        readRange(0, data.size());
        return;
    }
    // Ranges of about equal bytes; the calling thread reads the first.
    std::vector<std::size_t> cuts{0};
    std::size_t sum = 0;
    for (std::size_t i = 0; i < data.size() && cuts.size() < threads; ++i) {
        sum += data[i].size();
        if (sum * threads >= bytes * cuts.size()) cuts.push_back(i + 1);
    }
    if (cuts.back() != data.size()) cuts.push_back(data.size());
    std::vector<std::exception_ptr> failures(cuts.size() - 1);
    std::vector<std::thread> workers;
    const auto guarded = [&](std::size_t k) {
        try {
            readRange(cuts[k], cuts[k + 1]);
        } catch (...) {
            failures[k] = std::current_exception();
        }
    };
    for (std::size_t k = 1; k + 1 < cuts.size(); ++k) workers.emplace_back(guarded, k);
    guarded(0);
    for (std::thread& t : workers) t.join();
    for (const std::exception_ptr& failure : failures)
        if (failure) std::rethrow_exception(failure);
}

std::optional<PathDataAhead::Parsed> PathDataAhead::take(const char* d) {
    const auto it = index_.find(d);
    if (it == index_.end()) return std::nullopt;
    std::optional<Parsed> out(std::move(results_[it->second]));
    index_.erase(it);
    return out;
}

}  // namespace qv::svg::detail
