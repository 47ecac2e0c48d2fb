#include "svg/path_data_ahead.h"

#include <cstring>
#include <functional>

namespace qv::svg::detail {

namespace {

// About this much path data a batch: small enough that the walk rarely waits for the first
// one, large enough that claiming it costs nothing beside reading it.
constexpr std::size_t kBatchBytes = 32 * 1024;

bool namedPath(const char* qname) {
    const std::string_view name(qname);
    const std::size_t colon = name.rfind(':');
    return (colon == std::string_view::npos ? name : name.substr(colon + 1)) == "path";
}

}  // namespace

PathDataAhead::PathDataAhead(pugi::xml_node root, std::string_view text, unsigned threads) {
    const auto inText = [text](const char* value) {
        return std::less_equal<>()(text.data(), value) &&
               std::less<>()(value, text.data() + text.size());
    };
    std::size_t bytes = 0;
    for (pugi::xml_node n = root; n;) {
        if (n.type() == pugi::node_element && namedPath(n.name())) {
            if (pugi::xml_attribute d = n.attribute("d")) {
                const char* value = d.value();
                if (inText(value) && index_.emplace(value, data_.size()).second) {
                    data_.emplace_back(value, std::strlen(value));
                    bytes += data_.back().size();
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
    results_.resize(data_.size());
    taken_.assign(data_.size(), false);

    std::vector<std::size_t> ends;
    for (std::size_t i = 0, inBatch = 0; i < data_.size(); ++i) {
        inBatch += data_[i].size() + 1;
        if (inBatch >= kBatchBytes || i + 1 == data_.size()) {
            ends.push_back(i + 1);
            inBatch = 0;
        }
    }
    if (threads == 0) threads = sys::coreCount();
    const unsigned helpers = bytes < kParallelFrom ? 0 : threads - 1;
    batches_.emplace(
        std::move(ends), [this](std::size_t from, std::size_t to) { read(from, to); }, helpers);
}

void PathDataAhead::read(std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) {
        Parsed& r = results_[i];
        r.text = data_[i];
        r.ok = parsePathData(data_[i], r.subpaths, &r.error);
    }
}

std::optional<PathDataAhead::Parsed> PathDataAhead::take(const char* d) {
    std::size_t i = cursor_;
    if (i >= data_.size() || data_[i].data() != d) {
        const auto it = index_.find(d);
        if (it == index_.end()) return std::nullopt;
        i = it->second;
    }
    if (taken_[i]) return std::nullopt;
    taken_[i] = true;
    cursor_ = i + 1;
    batches_->await(i);
    return std::move(results_[i]);
}

}  // namespace qv::svg::detail
