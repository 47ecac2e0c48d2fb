// Elements of a drawing that the host keeps as they are (definitions, text, images...): the
// document holds their XML, not art of their own.
#pragma once

#include <string>
#include <string_view>

#include "document/document.h"

namespace qv::host {

// Why `id` names no art although an element of the file has it: "is a <path> inside
// <clipPath>, a definition that is not drawn by itself, so it is not selectable art". Empty
// when no kept element has it. Parses the kept XML: meant for messages, not for a loop.
std::string keptElementWhy(const doc::Document& document, std::string_view id);

}  // namespace qv::host
