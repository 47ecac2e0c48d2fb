// The --state file: each filter's parameter block kept between runs of qvhost, as JSON.
//
//   {"format": "qvhost-state", "version": 1,
//    "filters": [{"deliverable": "QV27_Angulon", "filter": "QV27_Angulon",
//                 "parameters": "0100000000000000..."}]}
//
// `parameters` is the hex of the block's bytes as the plug-in left them. Entries of
// filters that a run does not touch are written back unchanged.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace qv::host {

class StateFileError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct KeptParameters {
    std::string deliverable;  // the plug-in library's name, "QV27_Angulon"
    std::string filter;       // the name the plug-in registered its filter under
    std::vector<std::uint8_t> bytes;
    friend bool operator==(const KeptParameters&, const KeptParameters&) = default;
};

class StateFile {
  public:
    // Reads `path`; a missing file is an empty state. Throws StateFileError naming the
    // file and the problem for unreadable or malformed content.
    static StateFile load(const std::filesystem::path& path);
    // The state `text` holds (blank: empty); errors as load's, naming `path`.
    static StateFile parse(std::string_view text, const std::filesystem::path& path);
    // Writes to a temporary file next to `path` and renames it into place.
    void save(const std::filesystem::path& path) const;

    const KeptParameters* find(std::string_view deliverable, std::string_view filter) const;
    // Adds or replaces the entry for (deliverable, filter).
    void put(KeptParameters entry);
    const std::vector<KeptParameters>& entries() const { return entries_; }

    static std::string toHex(const std::vector<std::uint8_t>& bytes);
    // Nullopt for odd length or a character that is not a hex digit.
    static std::optional<std::vector<std::uint8_t>> fromHex(std::string_view text);

  private:
    std::vector<KeptParameters> entries_;
};

}  // namespace qv::host
