// The page's own files (HTML, script, style sheet), built into qvhost: the server serves
// these and nothing else from disk.
#pragma once

#include <string_view>

namespace qv::web {

struct PageFile {
    std::string_view name;         // "index.html"
    std::string_view contentType;  // "text/html; charset=utf-8"
    std::string_view content;
};

// The file of that name, or null.
const PageFile* findPageFile(std::string_view name);

}  // namespace qv::web
