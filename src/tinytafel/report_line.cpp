#include "tinytafel/report_line.h"

#include <algorithm>

namespace ttafel::tinytafel {

void puttext(std::string& line, int column, std::string_view text, int width) {
    const int size = static_cast<int>(line.size());
    if (column < 1 || column > size || width <= 0) return;
    const int n = std::min({width, static_cast<int>(text.size()), size + 1 - column});
    std::copy_n(text.begin(), n, line.begin() + (column - 1));
}

int firstblankrun(std::string_view line, int from, int k) {
    const int size = static_cast<int>(line.size());
    int p = std::max(from, 1);
    // Looks at the k columns from p backwards: a non-blank in them at c rules
    // out every start up to c, so most of a text is passed over k columns at a time.
    for (;;) {
        int c = std::min(p + k - 1, size);
        while (c >= p && line[c - 1] == ' ') --c;
        if (c < p) return p;
        p = c + 1;
    }
}

}  // namespace ttafel::tinytafel
