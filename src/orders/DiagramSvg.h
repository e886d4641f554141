// The exchange diagram as an SVG document, written by hand so that the console program draws
// it without any graphics library. Each lane, arrow and the end are a <g> with a class
// ("lane", "arrow", "end") and data- attributes that name what they show, for readers that
// look for them.
#pragma once

#include "orders/ExchangeDiagram.h"

#include <ostream>
#include <string>

namespace velkor {

// `text` with &, <, > and " written as XML entities.
std::string XmlEscape(const std::string& text);

void WriteSvg(std::ostream& out, const TDiagram& diagram);

} // namespace velkor
