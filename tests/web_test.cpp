// The host behind the page: which requests the server lets through, the redraws that
// replace only changed art, the page's dialog events, and the host's thread with a filter
// dialog open when the queue closes. The page itself is tested in a browser (tests/web/).
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "access.h"
#include "document/document.h"
#include "drawing.h"
#include "host/dialogs/events.h"
#include "host/svg/svg.h"
#include "request_queue.h"
#include "web_host.h"
#include "web_server.h"

namespace fs = std::filesystem;
using namespace qv;
using nlohmann::json;

namespace {

// ---- Access -------------------------------------------------------------------------------

TEST(PageAccess, RefusesWhatIsNotThePagesOwn) {
    // A 32-character hex token and the port the server listens on. Every request the page may make
    // starts with the path prefix `t`, and its Host must name this port.
    const web::Access access{"0123456789abcdef0123456789abcdef", 8123};
    const std::string t = "/" + access.token + "/";
    const std::string host = "127.0.0.1:8123";
    // One request by its method, path, Host and optional Origin. `what` labels the failure
    // message, and a non-zero `status` is the refusal expected.
    struct Case {
        const char* what;
        std::string method, path, host;
        std::optional<std::string> origin;
        int status;  // 0: let through
    };
    // Token, Host and Origin faults give 403. Paths outside the page's own files and requests that
    // are not known give 404. The wrong method for a known target gives 405. "a token prefix"
    // keeps only the first 16 of the 32 characters, and "a wrong token" differs only in its last
    // character, so both must be refused on the whole token.
    const std::vector<Case> cases = {
        {"the page", "GET", t, host, {}, 0},
        {"its script", "GET", t + "app.js", host, {}, 0},
        {"localhost", "GET", t + "style.css", "localhost:8123", {}, 0},
        {"a read", "GET", t + "api/document", host, {}, 0},
        {"a change from the page", "POST", t + "api/select", host, "http://127.0.0.1:8123", 0},
        {"no token", "GET", "/", host, {}, 403},
        {"no token, a file", "GET", "/app.js", host, {}, 403},
        {"a wrong token", "GET", "/0123456789abcdef0123456789abcdee/", host, {}, 403},
        {"a token prefix", "GET", "/0123456789abcdef/", host, {}, 403},
        {"a foreign Host", "GET", t, "evil.example:8123", {}, 403},
        {"another port", "GET", t, "127.0.0.1:8124", {}, 403},
        {"no Host", "GET", t, "", {}, 403},
        {"a foreign origin", "POST", t + "api/save", host, "http://evil.example", 403},
        {"a null origin", "POST", t + "api/save", host, "null", 403},
        {"a path up", "GET", t + "../../etc/passwd", host, {}, 404},
        {"an encoded path up", "GET", t + "%2e%2e/%2e%2e/etc/passwd", host, {}, 404},
        {"a source file", "GET", t + "host/web/page/app.js", host, {}, 404},
        {"an absolute path", "GET", t + "/etc/passwd", host, {}, 404},
        {"an unknown request", "GET", t + "api/shutdown", host, {}, 404},
        {"a change by GET", "GET", t + "api/save", host, {}, 404},
        {"a file by POST", "POST", t + "app.js", host, {}, 405},
    };
    for (const Case& c : cases) {
        // The string_view points into the Case's own string, which lives in `cases` for the whole
        // loop, so it outlives the call.
        const auto origin = c.origin ? std::optional<std::string_view>(*c.origin) : std::nullopt;
        const web::Checked checked = web::checkRequest(access, c.method, c.path, c.host, origin);
        if (c.status == 0) {
            // When a request that should pass is refused, the refusal's reason is printed to show
            // why.
            EXPECT_TRUE(checked.target) << c.what << ": " << checked.refusal.reason;
        } else {
            EXPECT_FALSE(checked.target) << c.what;
            EXPECT_EQ(checked.refusal.status, c.status) << c.what;
        }
    }
}

// What is decided on a request's headers alone, before its body is read: whether it may
// bring one at all, and how large.
TEST(PageAccess, BodiesAreAdmittedOnTheHeadersAndHeldToTheirLimit) {
    const web::Access access{"0123456789abcdef0123456789abcdef", 8123};
    const std::string t = "/" + access.token + "/";
    const std::string host = "127.0.0.1:8123";
    struct Case {
        const char* what;
        std::string method, path, host;
        std::optional<std::string> origin;
        // Unlike the test above, a request that is admitted also carries the body limit expected
        // for it.
        int status;             // 0: admitted
        std::size_t bodyLimit;  // when admitted
    };
    // Only the upload to api/open gets the larger kOpenBodyLimit; every other admitted request, a
    // GET included, gets kRequestBodyLimit. "a request" is a POST with no Origin at all and is
    // still admitted, so admission refuses only a foreign Origin, not a missing one.
    const std::vector<Case> cases = {
        {"an upload", "POST", t + "api/open", host, "http://127.0.0.1:8123", 0,
         web::kOpenBodyLimit},
        {"a request", "POST", t + "api/select", host, {}, 0, web::kRequestBodyLimit},
        {"a read", "GET", t + "api/document", host, {}, 0, web::kRequestBodyLimit},
        {"no token", "POST", "/api/open", host, {}, 403, 0},
        {"a foreign Host", "POST", t + "api/open", "evil.example:8123", {}, 403, 0},
        {"a foreign Origin", "POST", t + "api/open", host, "http://evil.example", 403, 0},
        {"another method", "PUT", t + "api/open", host, {}, 405, 0},
        {"an unknown request", "POST", t + "api/shutdown", host, {}, 404, 0},
    };
    for (const Case& c : cases) {
        // Only the headers are filled in; the body is never set, because admission must decide
        // before the body is read.
        web::HttpRequest request;
        request.method = c.method;
        request.path = c.path;
        request.host = c.host;
        request.origin = c.origin;
        const web::HttpAdmission admission = web::admitRequest(access, request);
        if (c.status == 0) {
            EXPECT_FALSE(admission.refusal) << c.what;
            EXPECT_EQ(admission.bodyLimit, c.bodyLimit) << c.what;
            // An admitted request also carries the 413 reply to send if its body goes past
            // bodyLimit.
            EXPECT_EQ(admission.tooLarge.status, 413) << c.what;
        } else {
            // ASSERT rather than EXPECT, because the next line dereferences the refusal.
            ASSERT_TRUE(admission.refusal) << c.what;
            EXPECT_EQ(admission.refusal->status, c.status) << c.what;
        }
    }
    // The ordinary request limit stays at or below 1 MiB (1 << 20 = 1048576 bytes).
    EXPECT_LE(web::kRequestBodyLimit, std::size_t{1} << 20);
}

TEST(PageAccess, TokensAreLongAndFresh) {
    const std::string a = web::newToken(), b = web::newToken();
    EXPECT_EQ(a.size(), 32u);
    // npos means every character is a lowercase hex digit; together with the size check, each
    // token is 32 such digits.
    EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_NE(a, b);
}

// ---- Redraws ------------------------------------------------------------------------------

constexpr const char* kDrawing = R"(<svg xmlns="http://www.w3.org/2000/svg"
  xmlns:inkscape="http://www.inkscape.org/namespaces/inkscape" width="100" height="100"
  viewBox="0 0 100 100">
  <g inkscape:groupmode="layer" inkscape:label="Art">
    <path id="a" d="M 10,10 L 20,10 L 20,20 Z"/>
    <path id="b" d="M 30,30 L 40,30 L 40,40 Z"/>
    <path id="c" d="M 50,50 L 60,50 L 60,60 Z M 52,52 L 58,52 L 58,58 Z"/>
  </g>
</svg>
)";

// A fresh Document parsed from kDrawing, with one layer holding paths a, b and the two-subpath c.
// It uses EXPECT, not ASSERT, because gtest's ASSERT macros need a function that returns void.
doc::Document drawing() {
    auto imported = svg::importSvgText(kDrawing, "drawing.svg");
    EXPECT_TRUE(imported) << imported.error().message;
    return std::move(imported.value());
}

// Walks all art under the root and returns the first whose svgId matches, or kNoArt when none
// does.
doc::ArtId idOf(const doc::Document& d, const std::string& svgId) {
    for (doc::ArtId id : d.walk(d.root()))
        if (d.find(id)->svgId == svgId) return id;
    return doc::kNoArt;
}

// The keys a redraw names under `what` ("attributes", "replaced"...), in order.
std::vector<doc::ArtId> keysOf(const json& redraw, const char* what, const char* field = "key") {
    std::vector<doc::ArtId> keys;
    // A redraw that lacks the section yields an empty vector, so tests can compare directly
    // against an expected list.
    if (redraw.contains(what))
        for (const json& r : redraw.at(what))
            keys.push_back(r.is_object() ? r.at(field).get<doc::ArtId>() : r.get<doc::ArtId>());
    return keys;
}

TEST(PageRedraw, MovedAnchorsSendThePathDataAlone) {
    const doc::Document shown = drawing();
    doc::Document now = shown;
    const doc::ArtId b = idOf(now, "b");
    // Moves b's first anchor right by 5, from x 30 to 35. That is why the new path data must
    // contain "35".
    now.modify(b).segments[0].p.h += 5;
    const json r = web::redraw(shown, now);
    EXPECT_EQ(keysOf(r, "attributes"), std::vector<doc::ArtId>{b}) << r.dump();
    const json& change = r["attributes"][0];
    // Only "d" is sent; b's id and other attributes are unchanged, so they must not appear.
    ASSERT_EQ(change["set"].size(), 1u) << "no unchanged attribute is sent: " << r.dump();
    EXPECT_NE(change["set"]["d"].get<std::string>().find("35"), std::string::npos) << r.dump();
    // A pure attribute change must not also be reported as a replacement, an insertion, a deletion
    // or a full redraw.
    for (const char* none : {"replaced", "inserted", "deleted", "wrapper", "full"})
        EXPECT_FALSE(r.contains(none)) << none << ": " << r.dump();
}

TEST(PageRedraw, ASelectionIsNoChangeOfTheDrawing) {
    const doc::Document shown = drawing();
    doc::Document now = shown;
    // Only the selection flag changes. The drawing the page shows is the same, so the redraw is an
    // empty object, just like comparing a document with itself.
    now.modify(idOf(now, "a")).selected = true;
    EXPECT_EQ(web::redraw(shown, now), json::object());
    EXPECT_EQ(web::redraw(shown, shown), json::object());
}

TEST(PageRedraw, ACompoundMemberRedrawsItsCompoundPath) {
    const doc::Document shown = drawing();
    doc::Document now = shown;
    const doc::ArtId c = idOf(now, "c");
    // c has two subpaths, so the import makes it a CompoundPath with member paths as children.
    ASSERT_EQ(now.find(c)->type, doc::ArtType::CompoundPath);
    // Moves the inner subpath's first anchor down by 1 (52 to 53). The change is reported under
    // the compound c, not under the member.
    now.modify(now.find(c)->children[1]).segments[0].p.v += 1;
    EXPECT_EQ(keysOf(web::redraw(shown, now), "attributes"), std::vector<doc::ArtId>{c});
}

TEST(PageRedraw, NewAndDeletedArtAreNamedAlone) {
    const doc::Document shown = drawing();
    doc::Document now = shown;
    const doc::ArtId a = idOf(now, "a");
    const doc::ArtId layer = now.find(a)->parent;
    // dispose is expected to return 0 here.
    ASSERT_EQ(now.dispose(a), 0);
    json r = web::redraw(shown, now);
    // Only a is named, by key alone; nothing else in the layer is re-sent.
    EXPECT_EQ(keysOf(r, "deleted"), std::vector<doc::ArtId>{a}) << r.dump();
    EXPECT_FALSE(r.contains("replaced")) << r.dump();

    // A copy of b put at the top of the layer: inserted as the layer's last element, after b
    // and c (a is gone).
    const doc::ArtId copy = now.duplicate(idOf(now, "b"), layer, 0);
    ASSERT_NE(copy, doc::kNoArt);
    r = web::redraw(shown, now);
    // Insertions are named by the key of the parent they go into.
    EXPECT_EQ(keysOf(r, "inserted", "parent"), std::vector<doc::ArtId>{layer}) << r.dump();
    ASSERT_EQ(r["inserted"].size(), 1u);
    // Document position 0 is the top of the layer, which is the last element in SVG order. With a
    // gone, the page's layer holds b and c at 0 and 1, so the copy goes at 2.
    EXPECT_EQ(r["inserted"][0]["at"], 2);
    const std::string svg = r["inserted"][0]["svg"];
    // The inserted fragment tags its element with the new art's key, so later redraws can find it
    // on the page.
    EXPECT_NE(svg.find("data-qv-art=\"" + std::to_string(copy) + "\""), std::string::npos) << svg;
    // The wrapper carries the root's namespace declarations, so an inserted fragment with inkscape
    // attributes can be parsed on its own.
    EXPECT_NE(r["wrapper"].get<std::string>().find("xmlns:inkscape"), std::string::npos);
    EXPECT_FALSE(r.contains("replaced")) << r.dump();
}

TEST(PageRedraw, ArtMadeAnewInPlaceKeepsThePagesElement) {
    // A preview takes the art of the preview before it away and makes its own in its place:
    // the page's element stays, with the new key and what differs.
    const doc::Document shown = drawing();
    doc::Document now = shown;
    const doc::ArtId a = idOf(now, "a");
    const doc::ArtId layer = now.find(a)->parent;
    // The last child index is the bottom of the stacking order, which is the first element in SVG
    // order. In this drawing that is a.
    const std::size_t bottom = now.find(layer)->children.size() - 1;
    ASSERT_EQ(now.find(layer)->children[bottom], a) << "a is drawn first";
    ASSERT_EQ(now.dispose(a), 0);
    // The copy of b takes a's exact place, so the page's existing element can be reused in place.
    const doc::ArtId copy = now.duplicate(idOf(now, "b"), layer, bottom);
    const json r = web::redraw(shown, now);
    // The change is keyed by a's old key, the one the page's element still carries. It sets
    // data-qv-art to the copy's key and d to b's path data.
    ASSERT_EQ(keysOf(r, "attributes"), std::vector<doc::ArtId>{a}) << r.dump();
    EXPECT_EQ(r["attributes"][0]["set"]["data-qv-art"], std::to_string(copy)) << r.dump();
    EXPECT_EQ(r["attributes"][0]["set"]["d"], "M 30,30 L 40,30 L 40,40 Z") << r.dump();
    for (const char* none : {"replaced", "inserted", "deleted"})
        EXPECT_FALSE(r.contains(none)) << none << ": " << r.dump();
}

TEST(PageRedraw, ANewLayerIsInsertedIntoTheRoot) {
    const doc::Document shown = drawing();
    doc::Document now = shown;
    // A new layer at the top of the root, given a copy of a so that it has something to draw.
    const doc::ArtId layer = now.create(doc::ArtType::Layer, now.root(), 0);
    now.duplicate(idOf(now, "a"), layer, 0);
    const json r = web::redraw(shown, now);
    ASSERT_TRUE(r.contains("inserted")) << r.dump();
    // The insertion names the root as its parent, which appears as 0 here.
    EXPECT_EQ(r["inserted"][0]["parent"], 0) << r.dump();
}

TEST(PageRedraw, ALaterStateFollowsTheOneBefore) {
    // The page shows each state in turn: every redraw is from the state sent before it.
    doc::Document now = drawing();
    // ShownDrawing remembers the last state sent to the page. Each redrawTo diffs against that
    // state and then takes the new one as shown.
    web::ShownDrawing page;
    // The first state is sent whole under "full"; later ones are sent only as differences.
    const json full = page.load(now);
    ASSERT_TRUE(full.contains("full"));
    const doc::ArtId b = idOf(now, "b");
    for (int step = 1; step <= 3; ++step) {
        now.modify(b).segments[0].p.h += 1;
        const json r = page.redrawTo(now);
        // Each step moves b by 1 more. Only b is reported each time, which shows the diff is taken
        // from the previous step and not from the loaded state.
        EXPECT_EQ(keysOf(r, "attributes"), std::vector<doc::ArtId>{b}) << step << r.dump();
    }
    EXPECT_EQ(page.redrawTo(now), json::object()) << "nothing more changed";
}

TEST(PageRedraw, FilesForUsersCarryNoArtKeys) {
    auto text = svg::exportSvgText(drawing());
    ASSERT_TRUE(text);
    // The data-qv-art keys exist only for the page's redraws; an exported file must not contain
    // them.
    EXPECT_EQ(text->find("data-qv-art"), std::string::npos);
}

// ---- Dialog events ------------------------------------------------------------------------

TEST(PageEvents, EachUserChangeIsOneEvent) {
    using Kind = adm::Event::Kind;
    // An event body and the kind it must parse to.
    struct Case {
        const char* body;
        Kind kind;
    };
    for (const Case& c : std::vector<Case>{
             {R"({"kind":"set","item":7,"value":12.5})", Kind::SetValue},
             {R"({"kind":"check","item":3,"checked":false})", Kind::Check},
             {R"({"kind":"choose","item":30,"index":2})", Kind::Choose},
             {R"({"kind":"press","item":51})", Kind::Press},
             {R"({"kind":"pick","item":70,"h":10,"v":-4.5})", Kind::Pick},
             {R"({"kind":"close"})", Kind::Close},
         })
        EXPECT_EQ(web::pageEvent(json::parse(c.body)).kind, c.kind) << c.body;

    const adm::Event pick =
        web::pageEvent(json::parse(R"({"kind":"pick","item":70,"h":10,"v":-4.5})"));
    EXPECT_EQ(pick.itemId, 70);
    EXPECT_EQ(pick.h, 10);
    EXPECT_EQ(pick.v, -4.5);
    // A pick from the page comes with no modifier flags set.
    EXPECT_FALSE(pick.modifiers) << "a drag with the mouse: the drag modifier alone";
    // A press also carries its item id as text, here "51".
    EXPECT_EQ(web::pageEvent(json::parse(R"({"kind":"press","item":51})")).text, "51");

    // In order: an array instead of an object, an item given as a string, a set without value, a
    // check without checked, a non-numeric index, an unknown kind, and a pick without v. Each must
    // throw invalid_argument.
    for (const char* bad :
         {R"([])", R"({"kind":"set","item":"7","value":1})", R"({"kind":"set","item":7})",
          R"({"kind":"check","item":3})", R"({"kind":"choose","item":3,"index":"x"})",
          R"({"kind":"quit"})", R"({"kind":"pick","item":70,"h":1})"})
        EXPECT_THROW(web::pageEvent(json::parse(bad)), std::invalid_argument) << bad;
}

TEST(PageEvents, ChangesMadeWhileAPreviewComputesComeTogether) {
    const auto events = web::pageEvents(json::parse(
        R"({"events":[{"kind":"set","item":7,"value":1},{"kind":"check","item":3,"checked":true},)"
        R"({"kind":"set","item":7,"value":2}]})"));
    // The two sets of item 7 stay separate events in their original order; they are not merged.
    ASSERT_EQ(events.size(), 3u) << "every change is an event of its own";
    EXPECT_EQ(events[0].number, 1);
    EXPECT_EQ(events[1].kind, adm::Event::Kind::Check);
    EXPECT_EQ(events[2].number, 2);
    // A lone event object, without an "events" array, counts as a batch of one.
    EXPECT_EQ(web::pageEvents(json::parse(R"({"kind":"close"})")).size(), 1u);
    json tooMany{{"events", json::array()}};
    // The loop runs from 0 to kMaxPageEvents inclusive, so the batch holds one event more than
    // allowed.
    for (std::size_t i = 0; i <= web::kMaxPageEvents; ++i)
        tooMany["events"].push_back({{"kind", "close"}});
    // An empty array, an object instead of an array, a batch with one bad member, and an oversized
    // batch must each throw.
    for (const json& bad :
         {json::parse(R"({"events":[]})"), json::parse(R"({"events":{}})"),
          json::parse(R"({"events":[{"kind":"close"},{"kind":"set"}]})"), tooMany})
        EXPECT_THROW(web::pageEvents(bad), std::invalid_argument) << bad.dump().substr(0, 80);
}

// ---- The host's thread ----------------------------------------------------------------------

std::shared_ptr<web::Request> send(web::RequestQueue& queue, std::string kind, json body = {}) {
    // The request is shared, so the test can wait on it while the host's thread answers it.
    auto request = std::make_shared<web::Request>(std::move(kind), std::move(body));
    queue.push(request);
    return request;
}

json answerOf(const std::shared_ptr<web::Request>& request) {
    // wait blocks until the host's thread replies; the reply's body is then parsed as JSON.
    const web::Reply reply = request->wait();
    return json::parse(reply.body);
}

class PageHost : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps the temporary folders of concurrent test runs apart.
        folder_ = fs::temp_directory_path() / ("qv-page-test-" + std::to_string(::getpid()));
        fs::create_directories(folder_);
        file_ = folder_ / "drawing.svg";
        // The host opens this file, so every test starts from kDrawing.
        std::ofstream(file_) << kDrawing;
        host_ =
            std::make_unique<web::WebHost>(web::WebHostOptions{QV_PLUGIN_DIR, file_, 1}, queue_);
        // The host serves the queue on its own thread until the queue is closed.
        thread_ = std::thread([this] { host_->run(); });
    }
    void TearDown() override {
        // Closing the queue first lets run return, so join does not block. The host is destroyed
        // only after its thread has stopped.
        queue_.close();
        thread_.join();
        host_.reset();
        fs::remove_all(folder_);
    }
    // The index of the filter whose deliverable is QV27_Angulon among the host's filters. If there
    // is none, the test fails but goes on with index 0.
    std::size_t angulon() const {
        for (std::size_t i = 0; i < host_->filters().size(); ++i)
            if (host_->filters()[i].deliverable == "QV27_Angulon") return i;
        ADD_FAILURE() << "no Angulon in " << QV_PLUGIN_DIR;
        return 0;
    }

    fs::path folder_, file_;
    web::RequestQueue queue_;
    std::unique_ptr<web::WebHost> host_;
    std::thread thread_;
};

TEST_F(PageHost, TheFilterMenuFollowsTheSelection) {
    const json state = answerOf(send(queue_, "document"));
    // With nothing selected, every filter is listed under its category and disabled.
    for (const json& f : state["filters"]) {
        EXPECT_EQ(f["category"], "KMT <Paths>");
        EXPECT_FALSE(f["enabled"]) << f["title"];
    }
    // Selecting all the art the document reports as selectable enables every filter.
    const json selected = answerOf(send(queue_, "select", {{"ids", state["selectable"]}}));
    for (const json& f : selected["filters"]) EXPECT_TRUE(f["enabled"]) << f["title"];
    // Art that is not a selectable path is refused, and the selection stays.
    const auto refused = send(queue_, "select", {{"ids", json::array({99999})}});
    // Key 99999 names no selectable path, so the select is answered with 400.
    EXPECT_EQ(refused->wait().status, 400);
    // An empty selection is accepted and leaves nothing selected.
    EXPECT_EQ(answerOf(send(queue_, "select", {{"ids", json::array()}}))["selected"].size(), 0u);
}

TEST_F(PageHost, AboutBoxesAreLaidOutAsThePluginBuiltThem) {
    // The answer is the about dialog the plugin built, with its title and items.
    const json about = answerOf(send(queue_, "about", {{"filter", angulon()}}));
    ASSERT_TRUE(about.contains("dialog")) << about.dump();
    EXPECT_NE(about["dialog"]["title"].get<std::string>().find("Angulon"), std::string::npos);
    bool text = false;
    for (const json& item : about["dialog"]["items"])
        text = text || item["text"].get<std::string>().find("Version: ") != std::string::npos;
    EXPECT_TRUE(text) << about.dump();
    // Filter index 99 names no loaded filter, so the request is refused with 400.
    EXPECT_EQ(send(queue_, "about", {{"filter", 99}})->wait().status, 400);
}

TEST_F(PageHost, ADialogOpenWhenTheQueueClosesIsCancelled) {
    const json state = answerOf(send(queue_, "document"));
    answerOf(send(queue_, "select", {{"ids", state["selectable"]}}));
    // Running a filter with a selection opens its dialog, which keeps the host busy until the
    // dialog ends.
    const json dialog = answerOf(send(queue_, "filter", {{"filter", angulon()}}));
    ASSERT_TRUE(dialog.contains("dialog")) << dialog.dump();
    // Requests that need the host wait their turn: refused while the dialog is open.
    EXPECT_EQ(send(queue_, "undo")->wait().status, 409);
    // Setting item 11 to 5 recomputes the preview, and the answer carries a redraw of the changed
    // art.
    const json preview =
        answerOf(send(queue_, "event", {{"kind", "set"}, {"item", 11}, {"value", 5}}));
    ASSERT_TRUE(preview["redraw"].contains("attributes")) << preview.dump();
    // A bad event is answered and the dialog goes on.
    EXPECT_EQ(send(queue_, "event", {{"kind", "set"}})->wait().status, 400);

    // Closing the queue while the dialog is open must end run; the thread is joined here to check
    // that.
    queue_.close();
    thread_.join();
    // A trivial thread is started so that TearDown has a joinable thread when it closes the queue
    // and joins again.
    thread_ = std::thread([] {});
    // The cancelled dialog left no undo step, and the exported drawing equals a fresh import of
    // kDrawing.
    EXPECT_EQ(host_->document().undoDepth(), 0u) << "nothing was applied";
    EXPECT_EQ(svg::exportSvgText(host_->document()).value(), svg::exportSvgText(drawing()).value());
}

// Field values of an answer's dialog, by item ID.
double fieldValue(const json& answer, int id) {
    // Returns the value of the item whose id matches. If there is none, the test fails and 0 is
    // returned.
    for (const json& item : answer["dialog"]["items"])
        if (item["id"] == id) return item["value"].get<double>();
    ADD_FAILURE() << "no item " << id;
    return 0;
}

TEST_F(PageHost, ABatchOfChangesIsAnsweredOnceWithTheLastPreview) {
    const json state = answerOf(send(queue_, "document"));
    answerOf(send(queue_, "select", {{"ids", state["selectable"]}}));
    answerOf(send(queue_, "filter", {{"filter", angulon()}}));
    // One event sets item 11 to 7, for comparison with the batch below.
    const json one = answerOf(send(queue_, "event", {{"kind", "set"}, {"item", 11}, {"value", 7}}));
    json events = json::array();
    // Three sets of item 11 (3, 5, 7) are sent as one batch. The single answer shows the last
    // value, 7.
    for (double v : {3.0, 5.0, 7.0})
        events.push_back({{"kind", "set"}, {"item", 11}, {"value", v}});
    const json batch = answerOf(send(queue_, "event", {{"events", events}}));
    EXPECT_EQ(fieldValue(batch, 11), 7);
    // The batch's preview is sent as a diff, not as a full drawing.
    EXPECT_FALSE(batch["redraw"].contains("full")) << batch.dump().substr(0, 300);
    EXPECT_EQ(fieldValue(one, 11), 7);
    // A bad event in a batch refuses the batch; the dialog goes on.
    EXPECT_EQ(send(queue_, "event",
                   {{"events", json::array({{{"kind", "set"}, {"item", 11}, {"value", 1}},
                                            {{"kind", "nope"}}})}})
                  ->wait()
                  .status,
              400);
    // A batch ending with a press of item 1 finishes the dialog, and the answer reports it done
    // and applied.
    const json done =
        answerOf(send(queue_, "event",
                      {{"events", json::array({{{"kind", "set"}, {"item", 11}, {"value", 2}},
                                               {{"kind", "press"}, {"item", 1}}})}}));
    EXPECT_TRUE(done["done"]) << done.dump().substr(0, 300);
    EXPECT_EQ(done["outcome"], "applied");
}

TEST_F(PageHost, OkAppliesOneUndoableStep) {
    const json state = answerOf(send(queue_, "document"));
    answerOf(send(queue_, "select", {{"ids", state["selectable"]}}));
    answerOf(send(queue_, "filter", {{"filter", angulon()}}));
    answerOf(send(queue_, "event", {{"kind", "set"}, {"item", 11}, {"value", 5}}));
    // Pressing item 1 ends the dialog and applies the preview to the document.
    const json done = answerOf(send(queue_, "event", {{"kind", "press"}, {"item", 1}}));
    EXPECT_TRUE(done["done"]);
    EXPECT_EQ(done["outcome"], "applied");
    EXPECT_TRUE(done["canUndo"]);
    // Undoing the applied filter leaves nothing to undo and one step to redo. The redraw restores
    // the changed paths through their attributes.
    const json undone = answerOf(send(queue_, "undo"));
    EXPECT_FALSE(undone["canUndo"]);
    EXPECT_TRUE(undone["canRedo"]);
    EXPECT_TRUE(undone["redraw"].contains("attributes"));
    // Save writes the opened file; the page names no path.
    EXPECT_EQ(answerOf(send(queue_, "save"))["saved"], "drawing.svg");
}

}  // namespace
