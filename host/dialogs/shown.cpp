#include "host/dialogs/shown.h"

#include <ostream>
#include <string_view>

namespace qv::adm {

namespace {

// Length of the valid UTF-8 sequence at text[i] (1 to 4 bytes), or 0 when the bytes there
// are no valid UTF-8 (stray continuation bytes, overlong forms, surrogates, beyond U+10FFFF).
std::size_t utf8Sequence(std::string_view text, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // the second byte's range
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (i + length > text.size()) return 0;
    if (byte(i + 1) < low || byte(i + 1) > high) return 0;
    for (std::size_t k = 2; k < length; ++k)
        if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
    return length;
}

// A plug-in's text as it goes to a text stream. Item texts are bytes the plug-in chose: a
// four-character code outside the printable range (-65537 is FF FE FF FF) or a control
// sequence would reach the terminal as invalid UTF-8 or as a command. Valid UTF-8, line
// breaks and tabs pass; every other byte shows as \xNN.
std::string printable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        const std::size_t length = utf8Sequence(text, i);
        const bool control = length == 1 && (c < 0x20 || c == 0x7F) && c != '\n' && c != '\t';
        if (length == 0 || control) {
            static constexpr char kHex[] = "0123456789ABCDEF";
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
            ++i;
            continue;
        }
        out.append(text.substr(i, length));
        i += length;
    }
    return out;
}

}  // namespace

void printShown(const Shown& shown, std::ostream& out, std::ostream& err) {
    if (const auto* dialog = std::get_if<ErrorDialog>(&shown)) {
        err << printable(dialog->title.empty() ? std::string("Plug-in Error") : dialog->title)
            << ": " << printable(dialog->message) << " (code " << printable(dialog->code) << ")"
            << std::endl;
    } else if (const auto* information = std::get_if<InformationDialog>(&shown)) {
        out << printable(information->title) << '\n';
        for (const std::string& text : information->texts) out << printable(text) << '\n';
        out.flush();
    } else if (const auto* alert = std::get_if<Alert>(&shown)) {
        err << printable(alert->text) << std::endl;
    } else if (const auto* note = std::get_if<EventNote>(&shown)) {
        err << printable(note->text) << std::endl;
    }
}

std::vector<ErrorDialog> errorDialogsOf(const std::vector<Shown>& shown) {
    std::vector<ErrorDialog> found;
    for (const Shown& s : shown)
        if (const auto* d = std::get_if<ErrorDialog>(&s)) found.push_back(*d);
    return found;
}

std::vector<std::string> alertsOf(const std::vector<Shown>& shown) {
    std::vector<std::string> found;
    for (const Shown& s : shown)
        if (const auto* a = std::get_if<Alert>(&s)) found.push_back(a->text);
    return found;
}

}  // namespace qv::adm
