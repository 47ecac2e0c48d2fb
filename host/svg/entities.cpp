#include "svg/entities.h"

#include "svg/xml_text.h"

#include <algorithm>
#include <cstdint>

namespace qv::svg::detail {

namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// UTF-8 of a character reference's number (one XML allows).
void putCode(std::uint32_t ch, std::string& out) {
    auto byte = [&](std::uint32_t b) {
        out.push_back(static_cast<char>(static_cast<std::uint8_t>(b)));
    };
    if (ch < 0x80) {
        byte(ch);
    } else if (ch < 0x800) {
        byte(0xC0 | (ch >> 6));
        byte(0x80 | (ch & 0x3F));
    } else if (ch < 0x10000) {
        byte(0xE0 | (ch >> 12));
        byte(0x80 | ((ch >> 6) & 0x3F));
        byte(0x80 | (ch & 0x3F));
    } else {
        byte(0xF0 | (ch >> 18));
        byte(0x80 | ((ch >> 12) & 0x3F));
        byte(0x80 | ((ch >> 6) & 0x3F));
        byte(0x80 | (ch & 0x3F));
    }
}

// A character reference at `at` ("&#...;" or "&#x...;"): its number and the length of the
// reference, or nullopt when it is not one (it then stays as written). A number past
// Unicode's range is kept as 0x110000, which no character has.
std::optional<std::pair<std::uint32_t, std::size_t>> charReference(std::string_view s,
                                                                   std::size_t at) {
    std::size_t i = at + 2;  // past "&#"
    const bool hex = i < s.size() && s[i] == 'x';
    if (hex) ++i;
    if (i >= s.size() || s[i] == ';') return std::nullopt;
    constexpr std::uint32_t kBeyond = 0x110000;
    std::uint32_t code = 0;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (c >= '0' && c <= '9') {
            code = std::min(kBeyond, code * (hex ? 16 : 10) + static_cast<std::uint32_t>(c - '0'));
        } else if (hex && (c | ' ') >= 'a' && (c | ' ') <= 'f') {
            code = std::min(kBeyond, code * 16 + static_cast<std::uint32_t>((c | ' ') - 'a' + 10));
        } else if (c == ';') {
            return std::pair{code, i + 1 - at};
        } else {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

char predefined(std::string_view name) {
    if (name == "amp") return '&';
    if (name == "lt") return '<';
    if (name == "gt") return '>';
    if (name == "quot") return '"';
    if (name == "apos") return '\'';
    return 0;
}

// The name of a reference "&name;" at `at`, or "" when there is no ';' closing a name.
std::string_view referenceName(std::string_view s, std::size_t at) {
    constexpr std::size_t kMaxName = 1024;
    for (std::size_t i = at + 1; i < s.size() && i - at <= kMaxName; ++i) {
        const char c = s[i];
        if (c == ';') return i == at + 1 ? std::string_view() : s.substr(at + 1, i - at - 1);
        if (isSpace(c) || c == '&' || c == '<' || c == '"' || c == '\'' || c == '%') break;
    }
    return {};
}

// An entity's value as declared: its character references are replaced now, its entity
// references when it is used.
std::string declaredValue(std::string_view literal) {
    std::string out;
    out.reserve(literal.size());
    for (std::size_t i = 0; i < literal.size();) {
        if (literal[i] == '&' && i + 1 < literal.size() && literal[i + 1] == '#') {
            // One that names no character XML allows stays as written, to be refused where
            // the entity is used.
            if (auto ref = charReference(literal, i); ref && isXmlChar(ref->first)) {
                putCode(ref->first, out);
                i += ref->second;
                continue;
            }
        }
        out.push_back(literal[i++]);
    }
    return out;
}

}  // namespace

EntityResolver::EntityResolver(std::string_view dt, std::size_t inputSize)
    : allowance_(std::max(kExpansionFloor, kExpansionFactor * inputSize)) {
    // Only the internal subset declares entities here.
    const auto open = dt.find('[');
    if (open == std::string_view::npos) return;
    std::size_t i = open + 1;
    auto skipSpace = [&] {
        while (i < dt.size() && isSpace(dt[i])) ++i;
    };
    // Past the end of a declaration: its '>' outside quoted literals.
    auto skipDeclaration = [&] {
        while (i < dt.size() && dt[i] != '>') {
            if (dt[i] == '"' || dt[i] == '\'') {
                const auto close = dt.find(dt[i], i + 1);
                i = close == std::string_view::npos ? dt.size() : close + 1;
            } else {
                ++i;
            }
        }
        if (i < dt.size()) ++i;
    };
    while (i < dt.size()) {
        if (dt.substr(i, 4) == "<!--") {
            const auto end = dt.find("-->", i + 4);
            i = end == std::string_view::npos ? dt.size() : end + 3;
        } else if (dt.substr(i, 2) == "<?") {
            const auto end = dt.find("?>", i + 2);
            i = end == std::string_view::npos ? dt.size() : end + 2;
        } else if (dt.substr(i, 8) == "<!ENTITY" && i + 8 < dt.size() && isSpace(dt[i + 8])) {
            i += 8;
            skipSpace();
            if (i < dt.size() && dt[i] == '%') {  // a parameter entity: not for the content
                skipDeclaration();
                continue;
            }
            const std::size_t nameStart = i;
            while (i < dt.size() && !isSpace(dt[i]) && dt[i] != '>' && dt[i] != '"' &&
                   dt[i] != '\'')
                ++i;
            const std::string name(dt.substr(nameStart, i - nameStart));
            skipSpace();
            Entity entity;
            if (i < dt.size() && (dt[i] == '"' || dt[i] == '\'')) {
                const auto close = dt.find(dt[i], i + 1);
                if (close == std::string_view::npos) break;
                entity.value = declaredValue(dt.substr(i + 1, close - i - 1));
                i = close + 1;
            } else {
                entity.external = true;  // SYSTEM or PUBLIC: never fetched
            }
            skipDeclaration();
            // The first declaration of a name is the one that counts.
            if (!name.empty()) entities_.try_emplace(name, std::move(entity));
        } else if (dt.substr(i, 2) == "<!") {
            skipDeclaration();
        } else if (dt[i] == ']') {
            break;
        } else {
            ++i;
        }
    }
}

bool EntityResolver::fail(std::string_view name, const std::string& why) {
    failure_ = "entity '";
    failure_.append(name).append("' ").append(why);
    return false;
}

std::optional<std::string> EntityResolver::resolve(std::string_view raw, bool attribute) {
    std::string out;
    out.reserve(raw.size());
    if (!append(raw, attribute, 0, out)) return std::nullopt;
    return out;
}

bool EntityResolver::append(std::string_view s, bool attribute, int depth, std::string& out) {
    // Bytes produced inside an entity count against the allowance.
    // Limits name the entity the document refers to, the outermost one.
    auto put = [&](std::string_view text) {
        if (depth > 0) {
            expanded_ += text.size();
            if (expanded_ > allowance_)
                return fail(active_.front(), "expands to more than " + std::to_string(allowance_) +
                                                 " bytes (more than " +
                                                 std::to_string(kExpansionFactor) +
                                                 " times the file's size)");
        }
        out.append(text);
        return true;
    };
    std::size_t i = 0;
    while (i < s.size()) {
        const auto amp = s.find('&', i);
        const std::size_t end = amp == std::string_view::npos ? s.size() : amp;
        if (end > i) {
            std::string_view run = s.substr(i, end - i);
            if (attribute && depth > 0) {
                // White space an entity brings into an attribute value becomes a space.
                std::string spaced;
                for (std::size_t k = 0; k < run.size(); ++k) {
                    if (run[k] == '\r' && k + 1 < run.size() && run[k + 1] == '\n') continue;
                    spaced.push_back(isSpace(run[k]) ? ' ' : run[k]);
                }
                if (!put(spaced)) return false;
            } else if (!put(run)) {
                return false;
            }
        }
        if (amp == std::string_view::npos) break;
        i = amp;
        if (i + 1 < s.size() && s[i + 1] == '#') {
            if (auto ref = charReference(s, i)) {
                if (!isXmlChar(ref->first)) {
                    failure_ = "the character reference '";
                    failure_.append(s.substr(i, ref->second))
                        .append("' names no character XML allows");
                    return false;
                }
                std::string code;
                putCode(ref->first, code);
                if (!put(code)) return false;
                i += ref->second;
                continue;
            }
        } else if (const std::string_view name = referenceName(s, i); !name.empty()) {
            if (const char c = predefined(name)) {
                if (!put(std::string_view(&c, 1))) return false;
                i += name.size() + 2;
                continue;
            }
            auto it = entities_.find(name);
            if (it != entities_.end() && !it->second.external) {
                const std::string_view outermost = active_.empty() ? name : active_.front();
                if (++expansions_ > kMaxExpansions)
                    return fail(outermost, "takes the file past " + std::to_string(kMaxExpansions) +
                                               " references to entities");
                if (depth >= kMaxDepth)
                    return fail(outermost, "nests entities deeper than " +
                                               std::to_string(kMaxDepth) + " levels");
                for (std::string_view a : active_)
                    if (a == name) return fail(name, "refers to itself");
                active_.push_back(it->first);
                const bool ok = append(it->second.value, attribute, depth + 1, out);
                active_.pop_back();
                if (!ok) return false;
                i += name.size() + 2;
                continue;
            }
        }
        // Not a reference it resolves: the '&' stays as written.
        if (!put("&")) return false;
        ++i;
    }
    return true;
}

}  // namespace qv::svg::detail
