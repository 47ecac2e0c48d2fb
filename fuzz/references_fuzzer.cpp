// References in text and attribute values: with no entity declared, the host's resolution
// must give exactly what the XML parser's own replacement gives (the round trip keeps
// every byte), or refuse a character reference to what XML does not allow; with the input's first
// line as an internal subset, it must stay within its limits.
#include <pugixml.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "svg/entities.h"

using qv::svg::detail::EntityResolver;

namespace {

// `text` as the parser reads it from an attribute value and from character data.
bool parsed(const std::string& text, std::string& attribute, std::string& data) {
    const std::string document = "<a v=\"" + text + "\">" + text + "</a>";
    pugi::xml_document xml;
    const unsigned flags = pugi::parse_full | pugi::parse_ws_pcdata;
    if (!xml.load_buffer(document.data(), document.size(), flags, pugi::encoding_utf8))
        return false;
    attribute = xml.first_child().attribute("v").value();
    data = xml.first_child().first_child().value();
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(bytes), size);
    const auto newline = input.find('\n');
    if (newline != std::string_view::npos) {
        // A subset of declarations, then text that refers to them.
        const std::string subset = "svg [" + std::string(input.substr(0, newline)) + "]";
        EntityResolver resolver(subset, size);
        const std::string_view text = input.substr(newline + 1);
        for (bool attribute : {false, true}) {
            auto out = resolver.resolve(text, attribute);
            if (out && out->size() > text.size() + EntityResolver::kExpansionFloor +
                                         EntityResolver::kExpansionFactor * size)
                std::abort();
        }
        return 0;
    }
    // Text without markup or quotes, so that it is one attribute value and one text node.
    std::string text(input);
    if (text.find_first_of("<\"\0", 0, 3) != std::string::npos) return 0;
    if (text.find("]]>") != std::string::npos) return 0;
    std::string attribute, data;
    if (!parsed(text, attribute, data)) return 0;
    // The parser with its own replacement off, and the host's resolution after it.
    const std::string document = "<a v=\"" + text + "\">" + text + "</a>";
    pugi::xml_document xml;
    const unsigned flags = (pugi::parse_full | pugi::parse_ws_pcdata) & ~pugi::parse_escapes;
    if (!xml.load_buffer(document.data(), document.size(), flags, pugi::encoding_utf8))
        std::abort();  // turning replacement off makes no document unreadable
    EntityResolver resolver("", size);
    auto a = resolver.resolve(xml.first_child().attribute("v").value(), true);
    if (!a) {
        // Refused only for a character reference to what XML does not allow (&#0;, a
        // surrogate, past U+10FFFF), which the parser replaces all the same.
        if (resolver.failure().rfind("the character reference", 0) != 0) std::abort();
        return 0;
    }
    auto d = resolver.resolve(xml.first_child().first_child().value(), false);
    if (!d) std::abort();
    // Values end at a zero byte, as the parser's do.
    if (std::strcmp(a->c_str(), attribute.c_str()) != 0) std::abort();
    if (std::strcmp(d->c_str(), data.c_str()) != 0) std::abort();
    return 0;
}
