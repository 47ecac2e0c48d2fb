/*
 * Checks raw file bytes before XML parsing. sniffEncoding picks the encoding from the first bytes
 * or the declaration. findTextFault walks the text once and reports the first offset that is not
 * well-formed UTF-8 or not an allowed XML character; in Latin-1 mode only control bytes count.
 * findTextAroundMarkup finds stray text outside the outermost markup, and gunzip unpacks
 * compressed input under a size bound. The functions share no state; the latin1 flag of
 * findTextFault is the caller's choice.
 */
#include "svg/xml_text.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>

namespace qv::svg::detail {

namespace {

std::string hexByte(unsigned char b) {
    std::array<char, 8> text{};
    std::snprintf(text.data(), text.size(), "0x%02X", b);
    return text.data();
}

std::string codePoint(std::uint32_t c) {
    std::array<char, 16> text{};
    // %04X pads to four digits and widens past them, so the largest code point gives U+10FFFF,
    // well inside the buffer.
    std::snprintf(text.data(), text.size(), "U+%04X", c);
    return text.data();
}

TextFault notAllowed(std::size_t at, std::uint32_t c) {
    return {at, "the character " + codePoint(c) + " is not allowed in XML"};
}

// The encoding a declaration names, lower-cased; "" without one.
std::string declaredEncoding(std::string_view text) {
    // Only a declaration at the very first byte counts; leading blanks yield "" and so UTF-8.
    if (text.substr(0, 5) != "<?xml") return {};
    const std::string_view declaration = text.substr(0, text.find("?>"));
    const auto key = declaration.find("encoding");
    if (key == std::string_view::npos) return {};
    // The first quote of either kind after the key opens the value and the same character closes
    // it, e.g. encoding='ISO-8859-1' gives iso-8859-1 after lower-casing.
    const auto quote = declaration.find_first_of("\"'", key);
    if (quote == std::string_view::npos) return {};
    const auto close = declaration.find(declaration[quote], quote + 1);
    if (close == std::string_view::npos) return {};
    std::string name(declaration.substr(quote + 1, close - quote - 1));
    for (char& c : name)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return name;
}

}  // namespace

TextEncoding sniffEncoding(std::string_view text) {
    const auto starts = [&](std::initializer_list<unsigned char> bytes) {
        if (text.size() < bytes.size()) return false;
        std::size_t i = 0;
        for (unsigned char b : bytes)
            if (static_cast<unsigned char>(text[i++]) != b) return false;
        return true;
    };
    if (starts({0xEF, 0xBB, 0xBF})) return TextEncoding::Utf8;
    // These match byte order marks of UTF-16 in either order and of big-endian UTF-32, or a '<'
    // with a zero byte beside it. A little-endian UTF-32 mark also begins FF FE, so the second
    // test matches it.
    if (starts({0xFE, 0xFF}) || starts({0xFF, 0xFE}) || starts({0, 0, 0xFE, 0xFF}) ||
        starts({0, 0x3C}) || starts({0x3C, 0}))
        return TextEncoding::Wide;
    const std::string name = declaredEncoding(text);
    // Only these two spellings choose Latin-1; any other name, or none, keeps UTF-8.
    if (name == "iso-8859-1" || name == "latin1") return TextEncoding::Latin1;
    return TextEncoding::Utf8;
}

std::optional<TextFault> findTextFault(std::string_view text, bool latin1) {
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::size_t i = 0;
    // In Latin-1 these three bytes are ordinary characters above 0x7F and pass anyway.
    if (!latin1 && n >= 3 && s[0] == 0xEF && s[1] == 0xBB && s[2] == 0xBF) i = 3;
    constexpr std::size_t kBlock = 64;
    while (i < n) {
        // Most text is printable ASCII: whole blocks of it are passed over at once.
        if (n - i >= kBlock) {
            unsigned char plain = 1;
            for (std::size_t k = 0; k < kBlock; ++k) {
                const unsigned char c = s[i + k];
                // The unsigned char wrap makes c - 0x20 < 0x60 true exactly for 0x20..0x7F, since
                // bytes below 0x20 wrap high. The & keeps the loop free of branches.
                plain &= static_cast<unsigned char>(static_cast<unsigned char>(c - 0x20) < 0x60 ||
                                                    c == '\n' || c == '\r' || c == '\t');
            }
            if (plain) {
                i += kBlock;
                continue;
            }
        }
        // A block that failed the fast test, or a tail shorter than a block, is checked byte by
        // byte. A multi-byte character may carry i a few bytes past this end.
        const std::size_t end = std::min(n, i + kBlock);
        while (i < end) {
            const unsigned char c = s[i];
            // In Latin-1 each byte is its own code point, so bytes 0x80 and up pass and only
            // control bytes fault.
            if (c < 0x80 || latin1) {
                if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') return notAllowed(i, c);
                ++i;
                continue;
            }
            // The well-formed UTF-8 sequences: a lead byte and the range of its second byte.
            std::size_t length = 0;
            unsigned char low = 0x80, high = 0xBF;
            // Lead bytes 0x80–0xC1 and 0xF5–0xFF leave length at 0 and fault: continuation bytes
            // cannot lead, and 0xC0, 0xC1 could only start overlong forms.
            if (c >= 0xC2 && c <= 0xDF) {
                length = 2;
            } else if (c >= 0xE0 && c <= 0xEF) {
                length = 3;
                // Raising the floor of the second byte for 0xE0 (and 0xF0 below) refuses overlong
                // encodings of smaller values.
                if (c == 0xE0) low = 0xA0;
                if (c == 0xED) high = 0x9F;  // not the surrogates
            } else if (c >= 0xF0 && c <= 0xF4) {
                length = 4;
                if (c == 0xF0) low = 0x90;
                if (c == 0xF4) high = 0x8F;  // not past U+10FFFF
            }
            // A sequence cut off by the end of the text faults at its lead byte.
            bool good = length != 0 && i + length <= n;
            for (std::size_t k = 1; good && k < length; ++k) {
                const unsigned char b = s[i + k];
                good = k == 1 ? b >= low && b <= high : b >= 0x80 && b <= 0xBF;
            }
            if (!good) return TextFault{i, "the text is not UTF-8 (byte " + hexByte(c) + ")"};
            // The lead keeps its low 7 - length bits. E.g. E2 82 AC: 0xE2 & 0x0F = 0x2, then (0x2
            // << 6) | 0x02 = 0x82, then (0x82 << 6) | 0x2C = 0x20AC.
            std::uint32_t code = c & (0xFF >> (length + 1));
            for (std::size_t k = 1; k < length; ++k) code = (code << 6) | (s[i + k] & 0x3F);
            // Well-formed UTF-8 can still name U+FFFE or U+FFFF, which isXmlChar refuses; the
            // offset is the lead byte's.
            if (!isXmlChar(code)) return notAllowed(i, code);
            i += length;
        }
    }
    return std::nullopt;
}

std::optional<std::size_t> findTextAroundMarkup(std::string_view text) {
    constexpr std::string_view kBlank = " \t\r\n";
    const std::size_t start = text.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
    const std::size_t first = text.find_first_not_of(kBlank, start);
    // Empty or all-blank text holds no stray text.
    if (first == std::string_view::npos) return std::nullopt;
    if (text[first] != '<') return first;
    const std::size_t last = text.find_last_not_of(kBlank);
    if (text[last] != '>') {
        // Stray text after the last '>' is reported from just past it, blanks included: "<svg/>  x
        // " gives 6, not 8. With no '>' at all, the first '<' is returned.
        const std::size_t close = text.rfind('>', last);
        return close == std::string_view::npos ? first : close + 1;
    }
    return std::nullopt;
}

bool isGzip(std::string_view data) {
    return data.size() >= 2 && static_cast<unsigned char>(data[0]) == 0x1F &&
           static_cast<unsigned char>(data[1]) == 0x8B;
}

std::optional<std::string> gunzip(std::string_view data, std::string& error, std::size_t limit) {
    z_stream stream{};
    // Adding 16 to the window bits has zlib expect a gzip header and trailer.
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) {
        error = "cannot start zlib";
        return std::nullopt;
    }
    // inflateEnd then runs on every later return, errors included.
    struct End {
        z_stream& s;
        ~End() { inflateEnd(&s); }
    } end{stream};
    std::string out;
    std::size_t at = 0;
    std::array<unsigned char, 1 << 16> chunk{};
    int status = Z_OK;
    while (status != Z_STREAM_END) {
        if (stream.avail_in == 0 && at < data.size()) {
            // avail_in is a uInt, so input goes in slices of at most 1 GiB, refilled only once
            // zlib has consumed the last.
            const std::size_t take = std::min<std::size_t>(data.size() - at, 1u << 30);
            stream.next_in =
                reinterpret_cast<Bytef*>(const_cast<char*>(data.data() + at));  // read only
            stream.avail_in = static_cast<uInt>(take);
            at += take;
        }
        stream.next_out = chunk.data();
        stream.avail_out = static_cast<uInt>(chunk.size());
        // The loop ends at the first Z_STREAM_END, so bytes after the first gzip member are not
        // read.
        status = inflate(&stream, Z_NO_FLUSH);
        if (status != Z_OK && status != Z_STREAM_END) {
            // Z_BUF_ERROR with every input byte consumed means zlib wants data that does not
            // exist, so it is reported as truncation.
            const bool cut = status == Z_BUF_ERROR && stream.avail_in == 0 && at == data.size();
            error = cut ? std::string("the gzip data ends too soon")
                        : "the gzip data is damaged (" +
                              std::string(stream.msg ? stream.msg : zError(status)) + ")";
            return std::nullopt;
        }
        const std::size_t made = chunk.size() - stream.avail_out;
        // out.size() never passes limit, so the subtraction cannot wrap. The message shows limit
        // >> 20, 1024 MB for the default.
        if (made > limit - out.size()) {
            error = "the gzip data unpacks to more than " + std::to_string(limit >> 20) + " MB";
            return std::nullopt;
        }
        out.append(reinterpret_cast<const char*>(chunk.data()), made);
    }
    return out;
}

}  // namespace qv::svg::detail
