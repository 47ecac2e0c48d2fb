#include "svg/path_data_ahead.h"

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
    for (pugi::xml_node n = root; n;) {
        if (n.type() == pugi::node_element && namedPath(n.name())) {
            if (pugi::xml_attribute d = n.attribute("d")) {
                const char* value = d.value();
                if (inText(value) && index_.emplace(value, data_.size()).second)
                    data_.push_back(value);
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

    // Batches of about kBatchBytes of text. A value's share is the text from it to the next
    // value (the values lie in the text in document order), its own length and the markup
    // after it: the values are measured by the threads that read them, not here.
    std::vector<std::size_t> ends;
    std::size_t bytes = 0;
    for (std::size_t i = 0, inBatch = 0; i < data_.size(); ++i) {
        const char* next = i + 1 < data_.size() ? data_[i + 1] : text.data() + text.size();
        const std::size_t share = next > data_[i] ? static_cast<std::size_t>(next - data_[i]) : 1;
        bytes += share;
        inBatch += share;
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
        r.ok = parsePathData(r.text, r.subpaths, &r.error, &r.errorAt);
    }
}

std::optional<PathDataAhead::Parsed> PathDataAhead::take(const char* d) {
    std::size_t i = cursor_;
    if (i >= data_.size() || data_[i] != d) {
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
