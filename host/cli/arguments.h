// Small parsers for the values of qvhost's options.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace qv::cli {

// A command line that cannot be carried out as written; the message names the option.
class UsageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// "ID,ID,..." of --select: non-empty names, blanks trimmed; throws UsageError.
std::vector<std::string> parseIdList(std::string_view option, std::string_view value);

// The value of --seed: a whole number from 0 to 2^64 - 1; throws UsageError.
std::uint64_t parseSeed(std::string_view text);

// A whole decimal number (optional sign), or nullopt.
std::optional<long long> parseInteger(std::string_view text);

}  // namespace qv::cli
