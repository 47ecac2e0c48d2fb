/*
 * Turns the page's requests into actions on one drawing, all on the host's thread: run() takes
 * requests off the shared queue and handle() sends each, by its kind, to a method that answers
 * with JSON built from menuState() or documentState(). The constructor imports the optional file,
 * loads every plug-in once in a session of its own to build the Filter menu and gather startup
 * alerts, then makes the private state folder that the destructor removes. A filter run hands
 * applyFilter a PageEventSource, which takes further requests off the same queue while a dialog is
 * open; pending_ holds the request that the dialog's next step, or the end of the run, answers.
 * edits_ and savedEdits_ count changes so that the page can show whether the drawing is modified.
 */
#include "web_host.h"

#include <stdlib.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <deque>
#include <limits>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "drawing.h"
#include "host/dialogs/manager.h"
#include "host/dialogs/model.h"
#include "host/session/apply.h"
#include "host/session/opener.h"
#include "host/session/selection.h"
#include "host/svg/svg.h"
#include "system/leftovers.h"

namespace qv::web {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// The order is left, top, right, bottom, matching the fields of adm::Rect.
json rectJson(const adm::Rect& r) {
    return json::array({r.left, r.top, r.right, r.bottom});
}

// A limit the plug-in set, or null for the unset widest value.
json limit(double value) {
    // NaN, infinities and any magnitude of at least half the largest double count as unset:
    // -DBL_MAX gives null, while 1e6 is sent as it is.
    if (!std::isfinite(value) || std::abs(value) >= std::numeric_limits<double>::max() / 2)
        return nullptr;
    return value;
}

// A name for a file the user opened, without any folder part: nothing from the page is
// taken as a path.
std::string displayName(std::string name) {
    // Only what follows the last slash or backslash is kept: "a/b\\c.svg" gives "c.svg".
    const auto slash = name.find_last_of("/\\");
    if (slash != std::string::npos) name.erase(0, slash + 1);
    std::string clean;
    // Control characters, DEL and double quotes are dropped; bytes at or above 0x80 are kept,
    // because the loop reads them as unsigned char.
    for (unsigned char c : name)
        if (c >= 0x20 && c != 0x7f && c != '"') clean.push_back(static_cast<char>(c));
    // An empty result or a bare dot name gets the default name, so the drawing always has
    // something to show and download under.
    if (clean.empty() || clean == "." || clean == "..") clean = "drawing.svg";
    return clean.substr(0, 200);
}

// A folder of our own (mode 0700) in the temporary directory.
fs::path makeStateFolder() {
    // mkdtemp rewrites the pattern in place, so on success the pattern string is the new folder's
    // path.
    std::string pattern = sys::scratchFolderPattern("page");
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a folder for the filters' parameters: " + pattern +
                                 ": " + std::strerror(errno));
    return pattern;
}

// The button a dialog that only informs closes with: its default button, else OK.
int defaultButton(const adm::Dialog& dialog) {
    // The first default push button in item order wins.
    for (const auto& item : dialog.items)
        if (item->type == adm::kDefaultPushButtonType) return item->id;
    return adm::kOkItemId;
}

}  // namespace

// ---------------------------------------------------------------------------------------

json dialogState(const adm::Dialog& dialog) {
    // Every item gets the common fields; number fields, check boxes, pop-ups and picture buttons
    // add fields of their own, and "default" is set on every item.
    json items = json::array();
    for (const auto& p : dialog.items) {
        const adm::Item& item = *p;
        json j{{"id", item.id},
               {"type", item.type},
               {"bounds", rectJson(item.bounds)},
               {"text", item.text},
               {"bold", item.font == kQvBoldFont},
               {"visible", item.visible},
               {"enabled", item.enabled}};
        if (item.isNumberField()) {
            j["value"] = item.number;
            j["min"] = limit(item.format.min);
            j["max"] = limit(item.format.max);
            const auto decimals = item.format.decimals();
            // A format with no fixed number of decimals is sent as null.
            j["decimals"] = decimals ? json(*decimals) : json(nullptr);
            j["integer"] = item.format.kind == adm::NumberKind::Integer;
        } else if (item.isCheckBox()) {
            j["checked"] = item.checked;
        } else if (item.isPopup()) {
            json entries = json::array();
            for (const auto& e : item.entries) entries.push_back(e->text);
            j["entries"] = std::move(entries);
            j["selected"] = item.selectedIndex();
        } else if (item.type == adm::kPicturePushButtonType) {
            // A picture button is a picker only when it has a track.
            j["picker"] = item.track != nullptr;
        }
        j["default"] = item.type == adm::kDefaultPushButtonType;
        items.push_back(std::move(j));
    }
    // Width and height come from the bounds: bounds 10, 20, 310, 220 give 300 by 200.
    return json{{"title", dialog.title},
                {"name", dialog.name},
                {"width", dialog.bounds.right - dialog.bounds.left},
                {"height", dialog.bounds.bottom - dialog.bounds.top},
                {"depth", dialog.depth},
                {"items", std::move(items)}};
}

// A body without "kind" yields "", which falls through to the unknown-event error; each
// std::invalid_argument thrown here becomes a 400 answer in PageEventSource::next().
adm::Event pageEvent(const json& body) {
    if (!body.is_object()) throw std::invalid_argument("a dialog event is a JSON object");
    const std::string kind = body.value("kind", "");
    // The fields are checked only for the kinds that use them, so a "close" needs no "item".
    auto itemId = [&]() -> int {
        const auto it = body.find("item");
        if (it == body.end() || !it->is_number_integer())
            throw std::invalid_argument(kind + ": \"item\" must be an item ID");
        return it->get<int>();
    };
    auto number = [&](const char* key) -> double {
        const auto it = body.find(key);
        // Integers pass is_number too; the finiteness check still rejects them when they are out
        // of range for a double.
        if (it == body.end() || !it->is_number() || !std::isfinite(it->get<double>()))
            throw std::invalid_argument(kind + ": \"" + key + "\" must be a finite number");
        return it->get<double>();
    };
    if (kind == "set") return adm::Event::setValue(itemId(), number("value"));
    if (kind == "check") {
        const auto it = body.find("checked");
        if (it == body.end() || !it->is_boolean())
            throw std::invalid_argument("check: \"checked\" must be true or false");
        return adm::Event::check(itemId(), it->get<bool>());
    }
    if (kind == "choose") {
        const auto it = body.find("index");
        if (it == body.end() || !it->is_number_integer())
            throw std::invalid_argument("choose: \"index\" must be an entry index");
        return adm::Event::chooseIndex(itemId(), it->get<int>());
    }
    // The press event takes the item ID as text.
    if (kind == "press") return adm::Event::press(std::to_string(itemId()));
    if (kind == "pick") return adm::Event::pick(itemId(), number("h"), number("v"));
    if (kind == "close") return adm::Event::close();
    throw std::invalid_argument("unknown dialog event \"" + kind + "\"");
}

// Accepts a single event object or {"events": [...]} holding 1 to kMaxPageEvents events; since
// pageEvent throws on the first bad entry, one bad event rejects the whole list.
std::deque<adm::Event> pageEvents(const json& body) {
    if (!body.is_object()) throw std::invalid_argument("a dialog event is a JSON object");
    const auto list = body.find("events");
    // Without "events", the body itself is the one event.
    if (list == body.end()) return {pageEvent(body)};
    if (!list->is_array() || list->empty() || list->size() > kMaxPageEvents)
        throw std::invalid_argument("\"events\" must be a list of 1 to " +
                                    std::to_string(kMaxPageEvents) + " dialog events");
    std::deque<adm::Event> events;
    for (const json& one : *list) events.push_back(pageEvent(one));
    return events;
}

// ---------------------------------------------------------------------------------------

// The page as the dialog manager's source of user events: each next() answers the request
// the last event came with (the dialog as it now is and the redraw of the preview), then
// waits for the page's next dialog event. Requests that need the host while the dialog is
// open are refused; a closed queue closes the dialog (Cancel).
class WebHost::PageEventSource : public adm::EventSource {
  public:
    explicit PageEventSource(WebHost& host) : host_(host) {}

    // Answers the request that brought the previous event only after the manager has applied it,
    // so each answer shows the dialog and preview that result from that event.
    std::optional<adm::Event> next(const adm::Dialog& dialog) override {
        // The rest of the page's last batch: the changes the person made while the preview
        // before them was computed. Each is one event; the page is answered after the last.
        if (!batch_.empty()) {
            // Queued events stay valid only in the dialog object they were made for; if another
            // dialog is now shown, they are dropped and the page is told how many.
            if (&dialog == batchDialog_) {
                adm::Event event = std::move(batch_.front());
                batch_.pop_front();
                return event;
            }
            addNote(std::to_string(batch_.size()) +
                    " changes were not applied: the dialog changed before them");
            batch_.clear();
        }
        // On the first call pending_ is the filter request itself, so the page learns of the
        // opened dialog through that request's answer.
        answerPending(dialog);
        for (;;) {
            auto request = host_.queue_.pop();
            // A closed queue ends the dialog as Cancel would, with an action text saying why.
            if (!request) {
                adm::Event close = adm::Event::close();
                close.action = "the page closed the dialog";
                return close;
            }
            // Any other request while the dialog is open gets 409, and the wait goes on.
            if (request->kind != "event") {
                request->answer(Reply::error(409, "a filter dialog is open"));
                continue;
            }
            try {
                std::deque<adm::Event> events = pageEvents(request->body);
                // The request is kept until the next call to next(), or the end of runFilter,
                // answers it.
                host_.pending_ = request;
                batchDialog_ = &dialog;
                adm::Event first = std::move(events.front());
                events.pop_front();
                batch_ = std::move(events);
                return first;
            } catch (const std::invalid_argument& e) {
                request->answer(Reply::error(400, e.what()));
            }
        }
    }

    // The page closes the dialog itself (OK, Cancel or its close box); should it ever have
    // nothing more, the dialog ends with Cancel: nothing is applied that the user did not ask.
    adm::Event whenExhausted(const adm::Dialog&) override { return adm::Event::close(); }

    // Someone at a screen tries again: the answer says why the event was not taken.
    bool rejected(const adm::Event&, const std::string& message) override {
        // The message reaches the page as a note in the next answer.
        addNote(message);
        return true;
    }

  private:
    // Notes gathered between two answers are joined with "; ".
    void addNote(const std::string& message) { note_ = note_ ? *note_ + "; " + message : message; }

    void answerPending(const adm::Dialog& dialog) {
        if (!host_.pending_) return;
        json answer{{"dialog", dialogState(dialog)}};
        // A redraw and zoom are sent only when a session is current.
        if (host::Session* session = host::Session::current()) {
            answer["redraw"] = host_.redrawTo(session->document());
            answer["zoom"] = session->viewZoom();
        }
        // std::exchange clears the note, so each note is sent once.
        if (note_) answer["note"] = *std::exchange(note_, std::nullopt);
        host_.pending_->answer(Reply::json(answer));
        host_.pending_.reset();
    }

    WebHost& host_;
    std::optional<std::string> note_;
    std::deque<adm::Event> batch_;              // events of the page's request still to give
    const adm::Dialog* batchDialog_ = nullptr;  // the dialog they were made in
};

// ---------------------------------------------------------------------------------------

WebHost::WebHost(WebHostOptions options, RequestQueue& queue)
    : options_(std::move(options)),
      opener_(host::SessionSetup{options_.plugins, std::nullopt, options_.seed}),
      queue_(queue) {
    if (options_.file) {
        auto imported = svg::importSvg(*options_.file);
        if (!imported) throw std::runtime_error(imported.error().message);
        document_ = std::move(imported.value());
        name_ = options_.file->filename().string();
    }

    // The Filter menu: every filter the folder's plug-ins register, read once.
    const auto owned = opener_.open();
    host::Session& session = *owned;
    for (const fs::path& file : opener_.pluginFiles(nullptr)) {
        try {
            host::LoadedPlugin& plugin = opener_.load(session, file);
            for (host::RegisteredFilter* filter : session.filters())
                if (filter->plugin == &plugin)
                    filters_.push_back({plugin.deliverable(), file, filter->category, filter->title,
                                        filter->menu});
        } catch (const std::exception& e) {
            // A plug-in that fails to load becomes a startup alert, and the remaining files still
            // load.
            startupAlerts_.push_back(e.what());
        }
        for (const std::string& alert : adm::alertsOf(session.dialogs().takeShown()))
            startupAlerts_.push_back(alert);
    }
    const auto& plugins = session.plugins();
    // Plug-ins are shut down in the reverse of their load order.
    for (auto it = plugins.rbegin(); it != plugins.rend(); ++it) session.shutdown(**it);
    for (const std::string& alert : adm::alertsOf(session.dialogs().takeShown()))
        startupAlerts_.push_back(alert);
    // The folder is made last, so a throw earlier in the constructor leaves no folder behind.
    stateFolder_ = makeStateFolder();
}

WebHost::~WebHost() {
    std::error_code ec;
    // The error_code overload keeps the destructor from throwing; any failure to remove is
    // ignored.
    fs::remove_all(stateFolder_, ec);
}

void WebHost::run() {
    while (auto request = queue_.pop()) handle(request);
}

// Any exception becomes a 500; since answer() keeps only the first reply, a 500 after an earlier
// answer is dropped.
void WebHost::handle(const std::shared_ptr<Request>& request) {
    try {
        const std::string& kind = request->kind;
        if (kind == "document") {
            request->answer(Reply::json(documentState()));
        } else if (kind == "select") {
            request->answer(select(request->body));
        } else if (kind == "filter") {
            runFilter(request, false);
        } else if (kind == "last") {
            runFilter(request, true);
        } else if (kind == "undo" || kind == "redo") {
            request->answer(undoOrRedo(kind == "undo"));
        } else if (kind == "about") {
            request->answer(about(request->body));
        } else if (kind == "open") {
            request->answer(open(*request));
        } else if (kind == "save") {
            request->answer(save());
        } else if (kind == "download") {
            request->answer(download());
        } else if (kind == "event") {
            // Dialog events are taken only inside PageEventSource::next() while a filter dialog is
            // open.
            request->answer(Reply::error(409, "no filter dialog is open"));
        } else {
            request->answer(Reply::error(404, "unknown request \"" + kind + "\""));
        }
    } catch (const std::exception& e) {
        request->answer(Reply::error(500, e.what()));
    }
}

// Each entry is enabled by its own rule against the current drawing. Every applied filter, undo or
// redo raises edits_, so after a filter and its undo "modified" stays true.
json WebHost::menuState() const {
    json menu = json::array();
    for (const MenuFilter& f : filters_)
        menu.push_back({{"category", f.category},
                        {"title", f.title},
                        {"deliverable", f.deliverable},
                        {"enabled", host::menuItemEnabled(f.rule, document_)}});
    json state{{"filters", std::move(menu)},
               {"canUndo", document_.undoDepth() > 0},
               {"canRedo", document_.redoDepth() > 0},
               {"lastFilter", lastFilter_ ? json(filters_[*lastFilter_].title) : json(nullptr)},
               {"lastFilterIndex", lastFilter_ ? json(*lastFilter_) : json(nullptr)},
               {"canSave", options_.file.has_value()},
               {"modified", edits_ != savedEdits_}};
    // The selection's fields are merged into the same object.
    state.update(selectionState(document_));
    return state;
}

json WebHost::documentState() {
    json state = menuState();
    state["name"] = name_;
    state["drawing"] = shown_.load(document_);
    state["alerts"] = startupAlerts_;
    return state;
}

json WebHost::redrawTo(const doc::Document& now) {
    return shown_.redrawTo(now);
}

// Every id must be a path that selectablePaths returns; the first bad id rejects the request, and
// the selection stays as it was.
Reply WebHost::select(const json& body) {
    const auto it = body.find("ids");
    if (!body.is_object() || it == body.end() || !it->is_array())
        return Reply::error(400, "select: \"ids\" must be a list of art ids");
    const auto selectable = host::selectablePaths(document_, document_.root());
    std::vector<doc::ArtId> chosen;
    for (const json& id : *it) {
        if (!id.is_number_unsigned())
            return Reply::error(400, "select: an art id is a whole number");
        const auto value = id.get<std::uint64_t>();
        const auto found = std::find(selectable.begin(), selectable.end(), value);
        if (found == selectable.end())
            return Reply::error(400, "select: art " + std::to_string(value) +
                                         " is not a path on an unlocked, visible layer");
        chosen.push_back(*found);
    }
    host::selectOnly(document_, chosen);
    return Reply::json(menuState());
}

void WebHost::runFilter(const std::shared_ptr<Request>& request, bool repeat) {
    std::optional<std::size_t> index;
    // Apply Last uses the index of the last applied run and opens no dialog.
    if (repeat) {
        index = lastFilter_;
        if (!index) {
            request->answer(Reply::error(409, "no filter has run yet"));
            return;
        }
    } else {
        const auto it = request->body.find("filter");
        if (it == request->body.end() || !it->is_number_unsigned() ||
            it->get<std::size_t>() >= filters_.size()) {
            request->answer(Reply::error(400, "filter: \"filter\" must name a menu entry"));
            return;
        }
        index = it->get<std::size_t>();
    }
    const MenuFilter& filter = filters_[*index];
    // Checked again here, since the page may send a filter whose menu entry is disabled.
    if (!host::menuItemEnabled(filter.rule, document_)) {
        request->answer(Reply::error(409, filter.title + " needs selected paths"));
        return;
    }

    host::ApplyRequest apply = opener_.requestForLibrary(filter.file);
    apply.document = document_;
    apply.keepSelection = true;
    apply.repeat = repeat;
    // Only a fresh run gets the page as its event source.
    if (!repeat) apply.events = std::make_shared<PageEventSource>(*this);
    // Every run uses the same parameters file in the host's state folder.
    apply.state = stateFolder_ / "parameters.json";
    // The plug-in's error dialog as its resources lay it out, for the page to show.
    json informed = json::array();
    // Informing dialogs are recorded for the page and closed at once with their default button,
    // without waiting for the person.
    apply.present = [&informed](const adm::Dialog& dialog) {
        informed.push_back(dialogState(dialog));
        return defaultButton(dialog);
    };
    // Set before applyFilter, so the first dialog step answers this request.
    pending_ = request;
    host::ApplyOutcome outcome = host::applyFilter(std::move(apply));

    // Apply last filter repeats a run that was kept: never a dialog that was cancelled.
    if (outcome.applied()) lastFilter_ = index;
    // Only a kept result replaces the drawing and counts as an edit.
    if (outcome.applied()) {
        document_ = std::move(outcome.document);
        ++edits_;
    }
    json done{{"done", true},
              {"outcome", host::outcomeName(outcome.outcome)},
              {"message", outcome.message},
              {"alerts", outcome.alerts}};
    if (outcome.errorDialog)
        done["errorDialog"] = {{"title", outcome.errorDialog->title},
                               {"message", outcome.errorDialog->message},
                               {"code", outcome.errorDialog->code}};
    done["dialogs"] = std::move(informed);
    done["redraw"] = redrawTo(document_);
    done.update(menuState());
    // Without a dialog this is the filter request; with one it is the event request that ended the
    // dialog; it is null once the queue closed, because answerPending reset it before the failed
    // wait.
    if (pending_) pending_->answer(Reply::json(done));
    pending_.reset();
}

Reply WebHost::undoOrRedo(bool undo) {
    // Nothing to undo or redo leaves the drawing and edits_ unchanged.
    if (!(undo ? document_.undo() : document_.redo()))
        return Reply::error(409, undo ? "nothing to undo" : "nothing to redo");
    ++edits_;
    json state{{"redraw", redrawTo(document_)}};
    state.update(menuState());
    return Reply::json(state);
}

// Each About request loads the plug-in in a fresh session and shuts it down afterwards; the
// presenter keeps the last dialog shown.
Reply WebHost::about(const json& body) {
    const auto it = body.find("filter");
    if (it == body.end() || !it->is_number_unsigned() || it->get<std::size_t>() >= filters_.size())
        return Reply::error(400, "about: \"filter\" must name a menu entry");
    const MenuFilter& filter = filters_[it->get<std::size_t>()];
    // The About box as the plug-in lays it out, in a session of its own (no filter runs now).
    json box;
    const auto owned = opener_.open();
    host::Session& session = *owned;
    session.dialogs().setInformationPresenter([&box](const adm::Dialog& dialog) {
        box = dialogState(dialog);
        return defaultButton(dialog);
    });
    host::LoadedPlugin& plugin = opener_.load(session, filter.file);
    const QvErr result = session.about(plugin);
    session.shutdown(plugin);
    // shown() reads the alerts without taking them, since this session ends here.
    json answer{{"alerts", adm::alertsOf(session.dialogs().shown())}};
    if (!box.is_null()) answer["dialog"] = std::move(box);
    if (result != kQvNoErr)
        answer["message"] = filter.deliverable + ": About answered " + host::describeCode(result);
    return Reply::json(answer);
}

Reply WebHost::open(const Request& request) {
    // The page's name is cleaned first; a missing name gives "drawing.svg".
    const std::string name = displayName(request.body.value("name", std::string("drawing.svg")));
    auto imported = svg::importSvgText(request.text, name);
    if (!imported) return Reply::error(400, imported.error().message);
    document_ = std::move(imported.value());
    name_ = name;
    options_.file.reset();  // Save now downloads: the page's file has no place on this machine
    // The menu indices of the last run do not carry over to the new drawing's history.
    lastFilter_.reset();
    // A drawing that has just been opened counts as saved.
    savedEdits_ = edits_;
    return Reply::json(documentState());
}

Reply WebHost::save() {
    // Save writes only to the file the host was started with.
    if (!options_.file) return Reply::error(409, "the drawing was not opened from a file here");
    auto written = svg::exportSvg(document_, *options_.file);
    if (!written) return Reply::error(500, written.error().message);
    savedEdits_ = edits_;
    json state{{"saved", name_}};
    state.update(menuState());
    return Reply::json(state);
}

Reply WebHost::download() {
    // The body is the drawing's SVG text; a set fileName makes the reply a download.
    auto text = svg::exportSvgText(document_);
    if (!text) return Reply::error(500, text.error().message);
    Reply reply;
    reply.body = std::move(text.value());
    // A drawing opened from the browser has no file here: the download is its save.
    if (!options_.file) savedEdits_ = edits_;
    reply.contentType = kSvgType;
    // The name is empty when the host started without a file and nothing has been opened.
    reply.fileName = name_.empty() ? "drawing.svg" : name_;
    return reply;
}

}  // namespace qv::web
