#include "tinytafel/report_line.h"

#include <algorithm>

namespace ttafel::tinytafel {

void puttext(std::string& line, int column, std::string_view text, int width) {
    const int size = static_cast<int>(line.size());
    if (column < 1 || column > size || width <= 0) return;
    const int n = std::min({width, static_cast<int>(text.size()), size + 1 - column});
    line.replace(static_cast<size_t>(column - 1), static_cast<size_t>(n), text.substr(0, n));
}

int firstblankrun(std::string_view line, int from, int k) {
    const int size = static_cast<int>(line.size());
    int p = std::max(from, 1);
    if (p > size) return p;
    int run = 0;  // blanks seen from p on
    for (int c = p; c <= size && run < k; ++c) {
        if (line[c - 1] == ' ') {
            ++run;
        } else {
            run = 0;
            p = c + 1;
        }
    }
    return p;
}

}  // namespace ttafel::tinytafel
