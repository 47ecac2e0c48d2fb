/*
 * Turns option values into numbers and id lists. Each parser strips spaces and tabs from both
 * ends, then requires the whole remaining text to be read, so trailing characters fail instead of
 * being ignored.
 */
#include "arguments.h"

#include <charconv>

namespace qv::cli {

namespace {

// Only spaces and tabs count as blanks; empty or all-blank text gives an empty view.
std::string_view trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

}  // namespace

std::optional<long long> parseInteger(std::string_view text) {
    text = trim(text);
    // from_chars accepts a leading minus but not a plus, so one plus is dropped first; " +12 "
    // gives 12.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    long long value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Empty text, a value outside long long, or any unread trailing character gives nullopt.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::uint64_t parseSeed(std::string_view text) {
    const std::string_view digits = trim(text);
    std::uint64_t value = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // A minus, a value past 2^64 - 1 or trailing text throws; the message quotes the option's text
    // untrimmed.
    if (digits.empty() || digits.front() == '-' || ec != std::errc() ||
        end != digits.data() + digits.size())
        throw UsageError("--seed " + std::string(text) +
                         ": expected a whole number from 0 to 18446744073709551615");
    return value;
}

std::vector<std::string> parseIdList(std::string_view option, std::string_view value) {
    std::vector<std::string> ids;
    std::size_t start = 0;
    // Using <= visits the piece after the last comma, so "a, b" gives "a" and "b", while "a,b," or
    // an empty value throws.
    while (start <= value.size()) {
        auto comma = value.find(',', start);
        if (comma == std::string_view::npos) comma = value.size();
        auto id = trim(value.substr(start, comma - start));
        if (id.empty())
            throw UsageError(std::string(option) + " " + std::string(value) +
                             ": the list holds an empty id");
        ids.emplace_back(id);
        start = comma + 1;
    }
    return ids;
}

}  // namespace qv::cli
