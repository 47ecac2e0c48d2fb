#include "state_file.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <system_error>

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
    StateFile state;
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return state;
    std::ifstream in(path, std::ios::binary);
    if (!in) throw StateFileError("cannot read state file " + quoted(path));
    std::stringstream content;
    content << in.rdbuf();
    if (content.str().find_first_not_of(" \t\r\n") == std::string::npos) return state;

    nlohmann::json json;
    try {
        json = nlohmann::json::parse(content.str());
    } catch (const nlohmann::json::parse_error& e) {
        throw StateFileError("state file " + quoted(path) + " is not valid JSON (byte " +
                             std::to_string(e.byte) + ")");
    }
    auto bad = [&](const std::string& what) {
        return StateFileError("state file " + quoted(path) + ": " + what);
    };
    if (!json.is_object() || json.value("format", "") != kFormat)
        throw bad("not a qvhost state file");
    if (!json.contains("version") || !json["version"].is_number_integer() ||
        json["version"].get<int>() != kVersion)
        throw bad("unsupported version");
    const auto filters = json.value("filters", nlohmann::json::array());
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
        std::filesystem::remove(temp, ec);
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
