// A file's text before the XML parser reads it: a gzip-compressed drawing unpacked, and the
// characters XML allows checked, so that what the parser lets through (it checks neither
// UTF-8 nor the characters of the text) never reaches an output that a strict reader would
// refuse.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qv::svg::detail {

// The encoding the parser reads `text` in, from its byte order mark, its first bytes and
// its XML declaration: UTF-8 (also for names the parser does not know), ISO-8859-1, or
// UTF-16/UTF-32, which the parser converts to UTF-8 before it reads.
enum class TextEncoding { Utf8, Latin1, Wide };
TextEncoding sniffEncoding(std::string_view text);

// The first place where `text` is not XML's text: bytes that are not UTF-8 (overlong forms,
// surrogates and values past U+10FFFF included) or characters XML does not allow (controls
// other than tab, line feed and carriage return; U+FFFE, U+FFFF). With `latin1`, every byte
// is a character, and only the controls are looked for.
struct TextFault {
    std::size_t offset = 0;  // of the first byte of the character
    std::string what;        // "the text is not UTF-8 (byte 0xE9)", "U+0001 is not ..."
};
std::optional<TextFault> findTextFault(std::string_view text, bool latin1 = false);

// Text before the first markup of the file or after its last (the parser drops it): where
// it starts, or nullopt.
std::optional<std::size_t> findTextAroundMarkup(std::string_view text);

// Whether a code point may stand in XML's text.
constexpr bool isXmlChar(std::uint32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// gzip's magic number at the start.
bool isGzip(std::string_view data);

// The text of a gzip-compressed file; nullopt with `error` set when it is damaged or
// unpacks to more than `limit` bytes.
inline constexpr std::size_t kUnpackedLimit = std::size_t{1} << 30;
std::optional<std::string> gunzip(std::string_view data, std::string& error,
                                  std::size_t limit = kUnpackedLimit);

}  // namespace qv::svg::detail
