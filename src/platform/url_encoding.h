#pragma once
// Text in a URL's encoding, as a path, a query or a form sends it.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ttafel {

// "%41+b" as "A b"; in a path (plusisblank false) the '+' stays. A '%'
// without two hex digits after it stays as it is.
std::string urldecode(std::string_view text, bool plusisblank = true);

// The name=value pairs of a query or a form in URL-encoded form, each
// decoded, in their order; a name without '=' has the value "".
std::vector<std::pair<std::string, std::string>> urlencodedpairs(std::string_view text);

}  // namespace ttafel
