// The exporter's XML text writer: what it writes must be what pugixml prints of the same
// tree in its raw format, byte for byte, since saved files stay as they were.
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <string>
#include <vector>

#include "svg/markup.h"

namespace {

using qv::svg::detail::Markup;

struct Text : pugi::xml_writer {
    std::string text;
    void write(const void* data, std::size_t size) override {
        text.append(static_cast<const char*>(data), size);
    }
};

// Writes the same document into a pugixml tree and a Markup, so that the two texts can be
// compared.
class Both {
  public:
    Both() { at_ = tree_; }
    void open(const std::string& name) {
        at_ = at_.append_child(name.c_str());
        markup_.open(name);
    }
    void attribute(const std::string& name, const std::string& value) {
        at_.append_attribute(name.c_str()).set_value(value.c_str());
        markup_.attribute(name, value);
    }
    // An attribute whose value is set after the rest of the document is written.
    void attributeLater(const std::string& name, const std::string& value) {
        later_.push_back({at_.append_attribute(name.c_str()), markup_.attributeHole(name), value});
    }
    void text(const std::string& data) {
        at_.append_child(pugi::node_pcdata).set_value(data.c_str());
        markup_.text(data);
    }
    void close() {
        at_ = at_.parent();
        markup_.close();
    }
    // Both texts, the late values set.
    std::pair<std::string, std::string> texts() {
        for (Later& l : later_) {
            l.attribute.set_value(l.value.c_str());
            markup_.fillAttribute(l.hole, l.value);
        }
        markup_.finish();
        Text printed;
        for (pugi::xml_node n : tree_.children()) n.print(printed, "", pugi::format_raw);
        return {printed.text, written_.text};
    }

  private:
    struct Later {
        pugi::xml_attribute attribute;
        Markup::Hole hole;
        std::string value;
    };
    pugi::xml_document tree_;
    pugi::xml_node at_;
    Text written_;
    Markup markup_{written_};
    std::vector<Later> later_;
};

// Every character in attribute values and in character data, escaped or not, and a value
// cut at a NUL as pugixml cuts it.
TEST(Markup, EscapesEveryCharacterAsPugixmlPrintsIt) {
    Both both;
    both.open("svg:svg");
    for (int c = 1; c < 256; ++c) {
        // Short, and long with the character anywhere in a word of eight bytes.
        const std::string value = std::string("a") + static_cast<char>(c) + "b" +
                                  std::string(static_cast<std::size_t>(c % 19), 'x') +
                                  static_cast<char>(c) + std::string(20, 'y');
        both.open("e");
        both.attribute("x", value);
        both.attributeLater("y", value);
        both.text(value);
        both.close();
    }
    both.open("cut");
    both.attribute("x", std::string("before\0after", 12));
    both.close();
    both.close();
    const auto [printed, written] = both.texts();
    EXPECT_EQ(written, printed);
}

// Empty elements close as "/>", elements with content get an end tag, and a document much
// larger than one piece of the writer's text comes out whole and in order.
TEST(Markup, NestingAndLargeDocumentsMatchPugixml) {
    Both both;
    both.open("svg");
    both.attribute("xmlns", "http://www.w3.org/2000/svg");
    both.open("g");
    both.close();  // empty
    for (int i = 0; i < 4000; ++i) {
        both.text("\n  ");
        both.open("path");
        both.attribute("id", "p" + std::to_string(i));
        if (i % 7 == 0)
            both.attributeLater("d", "M " + std::string(600, '1') + " Z");
        else
            both.attribute("d", "M " + std::string(600, '2') + " Z");
        if (i % 100 == 0) {
            both.open("title");
            both.text("path & <title> " + std::to_string(i));
            both.close();
        }
        both.close();
    }
    both.text("\n");
    both.close();
    const auto [printed, written] = both.texts();
    ASSERT_GT(written.size(), std::size_t{1} << 21);
    EXPECT_EQ(written, printed);
}

// Streamed to a writer, the text goes out as it is complete, never past a hole still open,
// and comes out whole in the end.
TEST(Markup, StreamedTextStopsAtTheFirstOpenHole) {
    Text sink;
    Markup markup(sink);
    markup.open("svg");
    const auto element = [&markup](int i) {
        markup.open("path");
        markup.attribute("d", std::string(1000, static_cast<char>('a' + i % 26)));
        markup.close();
    };
    for (int i = 0; i < 3000; ++i) element(i);
    const std::size_t before = sink.text.size();
    EXPECT_GT(before, std::size_t{1} << 20);  // written while the document grows
    markup.open("path");
    const Markup::Hole hole = markup.attributeHole("d");
    markup.close();
    for (int i = 0; i < 3000; ++i) element(i);
    EXPECT_LE(sink.text.size(), before + (std::size_t{1} << 20));  // held behind the hole
    markup.fillAttribute(hole, "M 0,0");
    markup.close();
    markup.finish();
    const std::size_t one = std::string(R"(<path d=""/>)").size() + 1000;
    EXPECT_EQ(sink.text.size(), 6000 * one + std::string(R"(<svg><path d="M 0,0"/></svg>)").size());
    EXPECT_NE(sink.text.find(R"(<path d="M 0,0"/>)"), std::string::npos);
}

// Text that is nearly all filled holes (a drawing whose every path has new data) goes to the
// writer as it grows too, instead of being held to the end.
TEST(Markup, FilledHolesAreStreamedAsTheyGrow) {
    Text sink;
    Markup markup(sink);
    markup.open("svg");
    for (int i = 0; i < 3000; ++i) {
        markup.open("path");
        const Markup::Hole hole = markup.attributeHole("d");
        markup.close();
        markup.fillAttribute(hole, std::string(1000, 'M'));
    }
    EXPECT_GT(sink.text.size(), std::size_t{2} << 20);
    markup.close();
    markup.finish();
    EXPECT_EQ(sink.text.size(), 3000 * (std::string(R"(<path d=""/>)").size() + 1000) +
                                    std::string("<svg></svg>").size());
}

}  // namespace
