/*
 * Reads, writes and merges the JSON file of kept filter parameter blocks. load and parse turn text
 * into entries and keep the members they do not know as text, so that save can write them back;
 * find and put work on entries keyed by (deliverable, filter), and put marks the entries it sets
 * as touched. save writes a temporary file beside the target and renames it over the target.
 * rebased re-reads the file and lays this state's touched entries over it, and is meant to run
 * under a StateFileLock, which takes flock on the folder. entries_, touched_ and entryUnknown_ are
 * parallel vectors, and put keeps them the same length.
 */
#include "state_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <system_error>

#include "system/file_modes.h"
#include "system/input_file.h"
#include "system/interrupt_cleanup.h"
#include "system/leftovers.h"

namespace qv::host {

namespace {

// parse checks both values and save writes them; a file with any other version is refused rather
// than read.
constexpr std::string_view kFormat = "qvhost-state";
constexpr int kVersion = 1;

std::string quoted(const std::filesystem::path& path) {
    return std::string("'").append(path.string()).append("'");
}

}  // namespace

std::string StateFile::toHex(const std::vector<std::uint8_t>& bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (auto b : bytes) {
        // The high nibble comes first, so the byte 0x1F becomes "1f".
        text.push_back(kDigits[b >> 4]);
        text.push_back(kDigits[b & 15]);
    }
    return text;
}

std::optional<std::vector<std::uint8_t>> StateFile::fromHex(std::string_view text) {
    // An odd length such as "abc" cannot be whole bytes. Upper-case digits are accepted, but toHex
    // writes lower case, so a saved file always has lower-case hex.
    if (text.size() % 2 != 0) return std::nullopt;
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() / 2);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        int hi = digit(text[i]), lo = digit(text[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        // For "1f", hi is 1 and lo is 15, which gives 1*16+15 = 31.
        bytes.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
    }
    return bytes;
}

StateFile StateFile::load(const std::filesystem::path& path) {
    std::error_code ec;
    // A status error is ignored here. Only not_found gives an empty state; any other problem is
    // left to readInputFile, whose error is rethrown as a StateFileError.
    const auto status = std::filesystem::status(path, ec);
    if (status.type() == std::filesystem::file_type::not_found) return {};
    std::string text;
    try {
        text = sys::readInputFile(path);
    } catch (const sys::InputFileError& e) {
        throw StateFileError(std::string("state file ") + e.what());
    }
    return parse(text, path);
}

StateFile StateFile::parse(std::string_view text, const std::filesystem::path& path) {
    using Json = nlohmann::ordered_json;
    StateFile state;
    auto bad = [&](const std::string& what) {
        return StateFileError("state file " + quoted(path) + ": " + what);
    };
    // Empty text, or text of only spaces, tabs and line breaks, is an empty state, with no format
    // or version check.
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) return state;

    // Nesting is refused as the parser meets it, before the document grows any deeper: the
    // recursive copies and comparisons of a document nested a hundred thousand deep would
    // overflow the stack.
    struct TooDeep {};
    const auto depthLimit = [](int depth, Json::parse_event_t event, Json&) {
        if ((event == Json::parse_event_t::object_start ||
             event == Json::parse_event_t::array_start) &&
            depth >= kMaxDepth)
            throw TooDeep{};
        // Returning true keeps every parsed value; only the depth check can stop the parse.
        return true;
    };
    Json json;
    try {
        json = Json::parse(text, depthLimit);
    } catch (const TooDeep&) {
        throw bad("nested deeper than " + std::to_string(kMaxDepth) + " levels");
    } catch (const nlohmann::json::parse_error& e) {
        throw StateFileError("state file " + quoted(path) + " is not valid JSON (byte " +
                             std::to_string(e.byte) + ")");
    } catch (const nlohmann::json::exception&) {
        // The parser's other complaint: a number beyond the range of a double.
        throw bad("a number out of range");
    }
    // Gives a pointer into `object`, or null when the member is absent; it checks no type, so
    // every caller checks the type itself.
    const auto member = [&](const Json& object, const char* name) {
        auto it = object.find(name);
        return it == object.end() ? nullptr : &*it;
    };
    // The members of `object` other than `known`, as an object's text ("" when none).
    const auto unknownOf = [](const Json& object, std::initializer_list<std::string_view> known) {
        Json rest = Json::object();
        for (auto it = object.begin(); it != object.end(); ++it)
            if (std::find(known.begin(), known.end(), it.key()) == known.end())
                rest[it.key()] = it.value();
        // The text is compact JSON. An empty string means there is nothing for save to merge back.
        return rest.empty() ? std::string() : rest.dump();
    };
    // The top level must be an object whose "format" is exactly kFormat, so a JSON array or a bare
    // string is "not a qvhost state file".
    const auto* format = json.is_object() ? member(json, "format") : nullptr;
    if (!format || !format->is_string() || format->get<std::string>() != kFormat)
        throw bad("not a qvhost state file");
    const auto* version = member(json, "version");
    // A version written as 1.0 is not an integer, so it is refused just like 2.
    if (!version || !version->is_number_integer() || *version != kVersion)
        throw bad("unsupported version");
    state.unknown_ = unknownOf(json, {"format", "version", "filters"});
    const auto* listed = member(json, "filters");
    // A file without "filters" is a valid empty state, and its unknown top-level members are still
    // kept.
    if (!listed) return state;
    if (!listed->is_array()) throw bad("'filters' is not a list");
    for (const auto& item : *listed) {
        const auto* deliverable = item.is_object() ? member(item, "deliverable") : nullptr;
        const auto* filter = item.is_object() ? member(item, "filter") : nullptr;
        const auto* parameters = item.is_object() ? member(item, "parameters") : nullptr;
        if (!deliverable || !deliverable->is_string() || !filter || !filter->is_string() ||
            !parameters || !parameters->is_string())
            throw bad("an entry lacks 'deliverable', 'filter' or 'parameters'");
        // "01000000" gives four bytes and passes. "010000" gives three bytes and is refused, and
        // an empty string is refused because the block would be empty.
        auto bytes = fromHex(parameters->get<std::string>());
        // A parameter block is a record of 32-bit fields.
        if (!bytes || bytes->empty() || bytes->size() % 4 != 0)
            throw bad("the parameters of " + deliverable->get<std::string>() +
                      " are not the hex of a block of 32-bit fields");
        const auto* kept = member(item, "kept");
        if (kept && !kept->is_boolean())
            throw bad("'kept' of " + deliverable->get<std::string>() + " is not true or false");
        // An absent "kept" means true. A repeated (deliverable, filter) pair is replaced by put,
        // so the later entry wins.
        state.put({deliverable->get<std::string>(), filter->get<std::string>(), std::move(*bytes),
                   !kept || kept->get<bool>()});
        // The index is found by pointer difference rather than taken as the last index, because
        // put may have replaced an earlier entry instead of appending. The later entry's unknown
        // members then overwrite the earlier ones at the same index.
        const std::size_t at = static_cast<std::size_t>(
            state.find(deliverable->get<std::string>(), filter->get<std::string>()) -
            state.entries_.data());
        state.entryUnknown_[at] = unknownOf(item, {"deliverable", "filter", "parameters", "kept"});
    }
    // put marked every parsed entry as touched. Clearing the flags here makes touched_ mean "put
    // since read", which rebased relies on.
    std::fill(state.touched_.begin(), state.touched_.end(), false);
    return state;
}

void StateFile::save(const std::filesystem::path& path) const {
    using Json = nlohmann::ordered_json;
    // Unknown members are appended after the known ones. They never clash with a known key,
    // because unknownOf left the known keys out.
    const auto withUnknown = [](Json object, const std::string& unknown) {
        if (unknown.empty()) return object;
        const Json members = Json::parse(unknown);
        for (auto it = members.begin(); it != members.end(); ++it) object[it.key()] = it.value();
        return object;
    };
    Json filters = Json::array();
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const KeptParameters& e = entries_[i];
        Json entry{
            {"deliverable", e.deliverable}, {"filter", e.filter}, {"parameters", toHex(e.bytes)}};
        // "kept" is written only when it is false, which matches parse taking an absent member as
        // true.
        if (!e.kept) entry["kept"] = false;
        filters.push_back(withUnknown(std::move(entry), entryUnknown_[i]));
    }
    const Json json =
        withUnknown({{"format", kFormat}, {"version", kVersion}, {"filters", filters}}, unknown_);
    const std::string text = json.dump(2) + "\n";

    // The temporary file is in the target's own folder, so the rename below stays on one
    // filesystem.
    std::string temp = sys::temporaryFilePattern(path.parent_path(), path.filename().string());
    sys::TemporaryRegistration removedOnInterrupt;
    const int fd = sys::createRegisteredTemporary(temp, 0, removedOnInterrupt);
    if (fd < 0)
        throw StateFileError("cannot write state file " + quoted(path) + ": " +
                             std::strerror(errno));
    sys::takeModeOf(fd, path);
    // The reason of a failed write (a full disk, a file-size limit) goes into the message.
    int failure = 0;
    // The loop handles partial writes and retries on EINTR. A write that returns zero is recorded
    // as ENOSPC, so the loop ends with a reason to report.
    for (std::size_t done = 0; done < text.size() && failure == 0;) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
            failure = n < 0 ? errno : ENOSPC;
        else
            done += static_cast<std::size_t>(n);
    }
    // A close error is taken only when every write succeeded, so the message names the first
    // failure.
    if (::close(fd) != 0 && failure == 0) failure = errno;
    if (failure != 0) {
        ::unlink(temp.c_str());
        throw StateFileError("cannot write state file " + quoted(path) + ": " +
                             std::strerror(failure));
    }
    std::error_code ec;
    // The rename replaces the target in one step, so a reader sees either the old file or the
    // whole new one.
    std::filesystem::rename(temp, path, ec);
    if (ec) {
        ::unlink(temp.c_str());  // the rename's error is the one to report
        throw StateFileError("cannot write state file " + quoted(path) + ": " + ec.message());
    }
}

StateFile StateFile::rebased(const std::filesystem::path& path) const {
    // A missing file gives an empty state here too. Entries that other runs wrote for other
    // filters survive, this run's touched entries win on shared keys, and entries this run only
    // read are taken from the disk.
    StateFile now = load(path);
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (touched_[i]) now.put(entries_[i]);
    return now;
}

StateFileLock::StateFileLock(const std::filesystem::path& path) {
    const std::filesystem::path folder =
        path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path();
    fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Without its folder there is no file to share: the write says why it cannot be made.
    if (fd_ < 0 && (errno == ENOENT || errno == ENOTDIR)) return;
    if (fd_ < 0)
        throw StateFileError("state file " + quoted(path) +
                             ": cannot open its folder: " + std::strerror(errno));
    // flock is retried on EINTR. On any other error the descriptor is closed here, because the
    // destructor does not run when the constructor throws.
    while (::flock(fd_, LOCK_EX) != 0) {
        if (errno == EINTR) continue;
        const int error = errno;
        ::close(fd_);
        throw StateFileError("state file " + quoted(path) +
                             ": cannot lock it: " + std::strerror(error));
    }
}

StateFileLock::~StateFileLock() {
    if (fd_ >= 0) ::close(fd_);  // closing the last descriptor releases the lock
}

const KeptParameters* StateFile::find(std::string_view deliverable, std::string_view filter) const {
    // This is a linear search that returns the first match. put keeps every key unique, so there
    // is at most one match.
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](const KeptParameters& e) {
        return e.deliverable == deliverable && e.filter == filter;
    });
    return it == entries_.end() ? nullptr : &*it;
}

void StateFile::put(KeptParameters entry) {
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        KeptParameters& e = entries_[i];
        if (e.deliverable == entry.deliverable && e.filter == entry.filter) {
            // Replacing an entry keeps its unknown members at the same index.
            e = std::move(entry);
            touched_[i] = true;
            return;
        }
    }
    entries_.push_back(std::move(entry));
    touched_.push_back(true);
    // An appended entry starts with empty unknown text, which keeps the three vectors parallel.
    entryUnknown_.emplace_back();
}

}  // namespace qv::host
