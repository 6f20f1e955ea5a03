#include "forms/prompts.h"

#include <cmath>

#include "shell/program.h"

namespace ttafel::forms {

// Placeholder until the editor lands.
std::optional<double> numericprompt(Program&, const Message&, int value) { return value; }

double numberfromtext(std::string_view text) {
    double value = 0;
    double scale = 0;  // 0 before the decimal point, then 0.1, 0.01 ...
    bool negative = false;
    bool started = false;
    for (char c : text) {
        if (c == ' ') continue;
        if (!started && (c == '+' || c == '-')) {
            negative = c == '-';
            started = true;
        } else if (c >= '0' && c <= '9') {
            started = true;
            if (scale == 0) {
                value = value * 10 + (c - '0');
            } else {
                value += (c - '0') * scale;
                scale /= 10;
            }
        } else if (c == '.' && scale == 0) {
            started = true;
            scale = 0.1;
        } else {
            break;
        }
    }
    return negative ? -value : value;
}

int roundednumber(double value) {
    const double r = std::round(value);  // halves away from zero
    if (r > 32767) return 32767;
    if (r < -32768) return -32768;
    return static_cast<int>(r);
}

}  // namespace ttafel::forms
