#include "state_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <system_error>

#include "system/interrupt_cleanup.h"

namespace qv::host {

namespace {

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
        text.push_back(kDigits[b >> 4]);
        text.push_back(kDigits[b & 15]);
    }
    return text;
}

std::optional<std::vector<std::uint8_t>> StateFile::fromHex(std::string_view text) {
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
        bytes.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
    }
    return bytes;
}

StateFile StateFile::load(const std::filesystem::path& path) {
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (status.type() == std::filesystem::file_type::not_found) return {};
    auto bad = [&](const std::string& what) {
        return StateFileError("state file " + quoted(path) + ": " + what);
    };
    if (status.type() == std::filesystem::file_type::directory) throw bad("it is a folder");
    if (ec) throw bad("cannot read it: " + ec.message());
    if (status.type() != std::filesystem::file_type::regular) throw bad("not a regular file");
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) throw bad(std::string("cannot read it: ").append(std::strerror(errno)));
    std::stringstream content;
    content << in.rdbuf();
    if (in.bad()) throw bad("cannot read it");
    return parse(content.str(), path);
}

StateFile StateFile::parse(std::string_view text, const std::filesystem::path& path) {
    StateFile state;
    auto bad = [&](const std::string& what) {
        return StateFileError("state file " + quoted(path) + ": " + what);
    };
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) return state;

    nlohmann::json json;
    try {
        json = nlohmann::json::parse(text);
    } catch (const nlohmann::json::parse_error& e) {
        throw StateFileError("state file " + quoted(path) + " is not valid JSON (byte " +
                             std::to_string(e.byte) + ")");
    } catch (const nlohmann::json::exception&) {
        // The parser's other complaint: a number beyond the range of a double.
        throw bad("a number out of range");
    }
    const auto member = [&](const nlohmann::json& object, const char* name) {
        auto it = object.find(name);
        return it == object.end() ? nullptr : &*it;
    };
    const auto* format = json.is_object() ? member(json, "format") : nullptr;
    if (!format || !format->is_string() || format->get<std::string>() != kFormat)
        throw bad("not a qvhost state file");
    const auto* version = member(json, "version");
    if (!version || !version->is_number_integer() || *version != kVersion)
        throw bad("unsupported version");
    const auto* listed = member(json, "filters");
    const nlohmann::json filters = listed ? *listed : nlohmann::json::array();
    if (!filters.is_array()) throw bad("'filters' is not a list");
    for (const auto& item : filters) {
        if (!item.is_object() || !item.contains("deliverable") ||
            !item["deliverable"].is_string() || !item.contains("filter") ||
            !item["filter"].is_string() || !item.contains("parameters") ||
            !item["parameters"].is_string())
            throw bad("an entry lacks 'deliverable', 'filter' or 'parameters'");
        auto bytes = fromHex(item["parameters"].get<std::string>());
        // A parameter block is a record of 32-bit fields.
        if (!bytes || bytes->empty() || bytes->size() % 4 != 0)
            throw bad("the parameters of " + item["deliverable"].get<std::string>() +
                      " are not the hex of a block of 32-bit fields");
        state.put({item["deliverable"].get<std::string>(), item["filter"].get<std::string>(),
                   std::move(*bytes)});
    }
    return state;
}

void StateFile::save(const std::filesystem::path& path) const {
    nlohmann::ordered_json filters = nlohmann::ordered_json::array();
    for (const auto& e : entries_)
        filters.push_back(
            {{"deliverable", e.deliverable}, {"filter", e.filter}, {"parameters", toHex(e.bytes)}});
    nlohmann::ordered_json json = {
        {"format", kFormat}, {"version", kVersion}, {"filters", filters}};
    const std::string text = json.dump(2) + "\n";

    auto temp = path;
    temp += ".tmp" + std::to_string(std::random_device{}());
    const sys::TemporaryRegistration removedOnInterrupt(temp);
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << text;
        out.flush();
        if (!out) {
            std::error_code ec;
            std::filesystem::remove(temp, ec);
            throw StateFileError("cannot write state file " + quoted(path));
        }
    }
    std::error_code ec;
    std::filesystem::rename(temp, path, ec);
    if (ec) {
        std::error_code ignored;  // the rename's error is the one to report
        std::filesystem::remove(temp, ignored);
        throw StateFileError("cannot write state file " + quoted(path) + ": " + ec.message());
    }
}

const KeptParameters* StateFile::find(std::string_view deliverable, std::string_view filter) const {
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](const KeptParameters& e) {
        return e.deliverable == deliverable && e.filter == filter;
    });
    return it == entries_.end() ? nullptr : &*it;
}

void StateFile::put(KeptParameters entry) {
    for (auto& e : entries_) {
        if (e.deliverable == entry.deliverable && e.filter == entry.filter) {
            e = std::move(entry);
            return;
        }
    }
    entries_.push_back(std::move(entry));
}

}  // namespace qv::host
