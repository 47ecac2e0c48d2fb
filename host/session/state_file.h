// The --state file: each filter's parameter block kept between runs of qvhost, as JSON.
//
//   {"format": "qvhost-state", "version": 1,
//    "filters": [{"deliverable": "QV27_Angulon", "filter": "QV27_Angulon",
//                 "parameters": "0100000000000000..."}]}
//
// `parameters` is the hex of the block's bytes as the plug-in left them. An entry that only
// a cancelled dialog left, with no run of the filter kept before it, says so with
// "kept": false; a repeat refuses to run on it. Entries of
// filters that a run does not touch are written back unchanged, and so are members this
// version does not know (at the top and in each entry). Runs that share a file change it
// one at a time (update): each writes its own entries into the file as it is then.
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
    // Whether a run of the filter was kept (OK or a repeat) on this entry; false when only
    // a cancelled dialog left it.
    bool kept = true;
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
    // The state `path` holds now (as load reads it) with the entries put into this one since
    // it was read put into it too: what this run writes when other runs changed the file
    // meanwhile. Call it while holding the file's lock.
    StateFile rebased(const std::filesystem::path& path) const;

    const KeptParameters* find(std::string_view deliverable, std::string_view filter) const;
    // Adds or replaces the entry for (deliverable, filter).
    void put(KeptParameters entry);
    const std::vector<KeptParameters>& entries() const { return entries_; }

    static std::string toHex(const std::vector<std::uint8_t>& bytes);
    // Nullopt for odd length or a character that is not a hex digit.
    static std::optional<std::vector<std::uint8_t>> fromHex(std::string_view text);

    // JSON nested deeper than this is refused before it is read any further: a state file
    // needs four levels.
    static constexpr int kMaxDepth = 16;

  private:
    std::vector<KeptParameters> entries_;
    std::vector<bool> touched_;  // per entry: put since the file was read
    // Members this version does not know, as JSON objects' text ("" when there are none):
    // at the top, and per entry.
    std::string unknown_;
    std::vector<std::string> entryUnknown_;
};

// Holds the advisory lock (flock) that runs sharing a state file take around reading and
// replacing it, so that none loses another's entry. The lock is on the file's folder: the
// file itself is replaced by a rename, which a lock on the old file would not see.
class StateFileLock {
  public:
    // Waits for the lock. Throws StateFileError naming the file when its folder cannot be
    // opened or locked.
    explicit StateFileLock(const std::filesystem::path& path);
    ~StateFileLock();
    StateFileLock(const StateFileLock&) = delete;
    StateFileLock& operator=(const StateFileLock&) = delete;

  private:
    int fd_ = -1;
};

}  // namespace qv::host
