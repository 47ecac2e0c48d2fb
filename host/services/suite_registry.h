// The suites a host offers, by name and version. Each component of the host registers the
// tables it implements; the basic suite's acquire looks them up here.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>

namespace qv::host {

class SuiteRegistry {
  public:
    void add(std::string_view name, std::int32_t version, const void* table) {
        tables_[{std::string(name), version}] = table;
    }
    // The table, or null when no suite of that name and version is offered.
    const void* find(std::string_view name, std::int32_t version) const {
        auto it = tables_.find({std::string(name), version});
        return it == tables_.end() ? nullptr : it->second;
    }

  private:
    std::map<std::pair<std::string, std::int32_t>, const void*> tables_;
};

}  // namespace qv::host
