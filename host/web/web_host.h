// The host behind the page: the open document, the filters of the plug-in folder, and the
// requests the page sends (select, run a filter with its dialog, undo, redo, save...),
// handled one at a time on the host's one thread.
//
// A filter runs through the same apply operation as on the command line (applyFilter). Its
// dialog takes its user events from a PageEventSource: a source that waits on the request
// queue for the page's next dialog event; closing the queue (the server stops) closes the
// dialog with Cancel. Each answer to a dialog event carries the dialog as the dialog
// manager then holds it and the redraw of the art the event changed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "document/document.h"
#include "drawing.h"
#include "host/dialogs/events.h"
#include "host/session/opener.h"
#include "request_queue.h"

namespace qv::adm {
struct Dialog;
}

namespace qv::web {

struct WebHostOptions {
    std::filesystem::path plugins;              // the plug-in folder
    std::optional<std::filesystem::path> file;  // the SVG file opened (Save writes it back)
    std::uint64_t seed = 1;                     // the random seed of every filter run
};

// A filter of the plug-in folder, as the Filter menu lists it.
struct MenuFilter {
    std::string deliverable;  // "QV27_Angulon"
    std::filesystem::path file;
    std::string category, title;
    host::MenuRule rule;
};

// The dialog as the page draws it: title, size and every item with its state.
nlohmann::json dialogState(const adm::Dialog& dialog);
// A dialog event from the page's JSON ({"kind": "set", "item": 7, "value": 12}...); throws
// std::invalid_argument naming what is wrong.
adm::Event pageEvent(const nlohmann::json& body);
// The events of one request: one event, or {"events": [event...]}, the changes the person
// made while the answer to the one before was on its way, in the order made. Throws
// std::invalid_argument naming what is wrong (then none is taken).
inline constexpr std::size_t kMaxPageEvents = 1000;
std::deque<adm::Event> pageEvents(const nlohmann::json& body);

class WebHost {
  public:
    // Opens the document (throws std::runtime_error when it cannot be read) and reads the
    // filters of the plug-in folder.
    WebHost(WebHostOptions options, RequestQueue& queue);
    ~WebHost();
    WebHost(const WebHost&) = delete;
    WebHost& operator=(const WebHost&) = delete;

    // Handles requests until the queue is closed.
    void run();
    // One request (outside a filter dialog).
    void handle(const std::shared_ptr<Request>& request);

    const std::vector<MenuFilter>& filters() const { return filters_; }
    const doc::Document& document() const { return document_; }

  private:
    class PageEventSource;

    nlohmann::json documentState();  // everything the page shows: drawing, menus, name
    nlohmann::json menuState() const;
    nlohmann::json redrawTo(const doc::Document& now);  // and remember what the page shows
    Reply select(const nlohmann::json& body);
    Reply about(const nlohmann::json& body);
    Reply open(const Request& request);
    Reply save();
    Reply download();
    Reply undoOrRedo(bool undo);
    // Runs a filter (with its dialog, or again on its kept parameters); answers `request`
    // when the dialog first waits for the page, and the last dialog event when it is done.
    void runFilter(const std::shared_ptr<Request>& request, bool repeat);

    WebHostOptions options_;
    host::SessionOpener opener_;
    RequestQueue& queue_;
    std::vector<MenuFilter> filters_;
    std::vector<std::string> startupAlerts_;  // what the plug-ins said while loading
    doc::Document document_;
    ShownDrawing shown_;                 // the drawing as the page last drew it
    std::string name_;                   // the document's file name, for the page
    std::filesystem::path stateFolder_;  // the parameter blocks kept between runs
    std::optional<std::size_t> lastFilter_;
    // Changes of the document (runs, undos, redos) in all, and how many of them were made
    // when it was last saved or opened: whether the page has unsaved changes.
    std::uint64_t edits_ = 0, savedEdits_ = 0;
    std::shared_ptr<Request> pending_;  // the request the next dialog state answers
};

}  // namespace qv::web
