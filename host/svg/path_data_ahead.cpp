#include "svg/path_data_ahead.h"

#include <cstring>
#include <functional>
#include <limits>

#include "system/large_pages.h"
#include "system/parallel.h"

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
    batchOf_.resize(data_.size());

    std::vector<std::size_t> starts;
    for (std::size_t i = 0, inBatch = kBatchBytes; i < data_.size(); ++i) {
        if (inBatch >= kBatchBytes) {
            starts.push_back(i);
            inBatch = 0;
        }
        inBatch += data_[i].size() + 1;
        batchOf_[i] = static_cast<std::uint32_t>(starts.size() - 1);
    }
    batchCount_ = starts.size();
    batches_ = std::make_unique<Batch[]>(batchCount_);
    for (std::size_t b = 0; b < batchCount_; ++b) {
        batches_[b].from = starts[b];
        batches_[b].to = b + 1 < batchCount_ ? starts[b + 1] : data_.size();
    }

    if (threads == 0) threads = sys::coreCount();
    if (bytes < kParallelFrom || batchCount_ < 2) return;
    const std::size_t helpers = std::min<std::size_t>(threads - 1, batchCount_ - 1);
    helpers_.reserve(helpers);
    for (std::size_t k = 0; k < helpers; ++k)
        helpers_.emplace_back([this] {
            sys::preferLargePagesForThisThread();
            while (readNextBatch()) {
            }
        });
}

PathDataAhead::~PathDataAhead() {
    // No batch is claimed any more; the helpers finish the one they are reading and stop.
    nextBatch_.store(std::numeric_limits<std::size_t>::max() / 2);
    helpers_.clear();
}

bool PathDataAhead::readNextBatch() {
    const std::size_t b = nextBatch_.fetch_add(1);
    if (b >= batchCount_) return false;
    read(batches_[b]);
    return true;
}

void PathDataAhead::read(Batch& batch) {
    try {
        for (std::size_t i = batch.from; i < batch.to; ++i) {
            Parsed& r = results_[i];
            r.text = data_[i];
            r.ok = parsePathData(data_[i], r.subpaths, &r.error);
        }
    } catch (...) {
        batch.failure = std::current_exception();
    }
    batch.done.store(true, std::memory_order_release);
    batch.done.notify_one();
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

    Batch& batch = batches_[batchOf_[i]];
    // Until the value's batch is done, read the next batch nobody has started: the batches
    // before this one and this one itself, or, while a helper reads this one, one that is
    // needed soon. With nothing left to start, wait.
    while (!batch.done.load(std::memory_order_acquire)) {
        if (!readNextBatch()) {
            batch.done.wait(false, std::memory_order_acquire);
            break;
        }
    }
    if (batch.failure) std::rethrow_exception(batch.failure);
    return std::move(results_[i]);
}

}  // namespace qv::svg::detail
