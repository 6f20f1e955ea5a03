#pragma once
// Messages of the status line, as data: the core makes them, whoever shows a
// status line shows them.
#include <string>
#include <string_view>

namespace ttafel::platform {

// A status-line message and the column where it starts; they travel together.
// A message that names something (a file, a number) holds the text before it.
struct Message {
    int column;
    std::string_view text;
};

// What ends a message that names something.
inline constexpr std::string_view kEllipsis = "...";

// `m`'s text, then `named`, then the ellipsis.
inline std::string naming(const Message& m, std::string_view named) {
    return std::string(m.text).append(named).append(kEllipsis);
}

}  // namespace ttafel::platform
