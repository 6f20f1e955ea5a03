/*
 * Draws the benchmark table as SVG text, one fixed-size panel per entry, placed left to right.
 * svgplot opens the document and hands a single stream to drawpanel for each panel, so the order
 * of writes is the stacking order: grid first, then axes, then curves and legend. Each panel
 * scales its own time axis from its own series, while the size axis is the same for all of them.
 * Nothing is kept between calls.
 */
#include "plot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace ttafel::bench {

namespace {

constexpr double kPanelWidth = 420, kPanelHeight = 300;
constexpr double kLeft = 56, kRight = 16, kTop = 30, kBottom = 64;  // margins of the plot area
constexpr const char* kColours[] = {"#1f5fa8", "#c0392b", "#2e8b57", "#8e44ad", "#d35400"};

// A round step for about five ticks up to `top`.
double tickstep(double top) {
    // `top` must be above zero, since the logarithm of zero has no finite value. For 12, rough is
    // 2.4 and power is 1, so the step is 2.5; for 37, rough is 7.4, no multiple in the list
    // reaches it, and the step is 10.
    const double rough = top / 5;
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    for (double m : {1.0, 2.0, 2.5, 5.0}) {
        if (m * power >= rough) return m * power;
    }
    return 10 * power;
}

std::string number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, v == std::floor(v) ? "%.0f" : "%.1f", v);
    return text;
}

// Goes character by character, so the ampersands it writes are not escaped again. Quotes stay as
// they are, which suits element text but not attribute values.
std::string escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else out += c;
    }
    return out;
}

void drawpanel(std::ostringstream& svg, double x0, const std::vector<int>& sizes,
               const Panel& panel) {
    double top = 0;
    for (const Series& s : panel.series) {
        for (double v : s.ms) top = std::max(top, v);
    }
    // An empty or all-zero panel is scaled as if its largest time were 1, which keeps tickstep and
    // the division in py defined.
    const double step = tickstep(top > 0 ? top : 1);
    // Rounds the axis up to a whole tick: 37 with step 10 gives 40, so the highest point stays
    // inside the plot area.
    top = std::ceil(top / step) * step;
    // Takes the last size as the largest, so `sizes` has to be in ascending order. The minimum of
    // 1 avoids a division by zero in px.
    const double right = sizes.empty() ? 1 : std::max(1, sizes.back());
    const double w = kPanelWidth - kLeft - kRight, h = kPanelHeight - kTop - kBottom;
    const auto px = [&](double size) { return x0 + kLeft + size / right * w; };
    // SVG y grows downward, so time is subtracted from the bottom edge: 0 ms lands at 236 and
    // `top` at 30.
    const auto py = [&](double ms) { return kTop + h - ms / top * h; };

    svg << "<text x=\"" << x0 + kPanelWidth / 2 << "\" y=\"18\" text-anchor=\"middle\" "
        << "font-weight=\"bold\">" << escaped(panel.title) << "</text>\n";
    // The extra half step keeps the last tick when repeated addition of a fractional step drifts
    // slightly past `top`.
    for (double v = 0; v <= top + step / 2; v += step) {
        svg << "<line x1=\"" << px(0) << "\" y1=\"" << py(v) << "\" x2=\"" << px(right)
            << "\" y2=\"" << py(v) << "\" stroke=\"#ddd\"/>\n"
            << "<text x=\"" << px(0) - 6 << "\" y=\"" << py(v) + 4
            << "\" text-anchor=\"end\">" << number(v) << "</text>\n";
    }
    for (int size : sizes) {
        svg << "<text x=\"" << px(size) << "\" y=\"" << py(0) + 16
            << "\" text-anchor=\"middle\">" << size << "</text>\n";
    }
    svg << "<line x1=\"" << px(0) << "\" y1=\"" << py(0) << "\" x2=\"" << px(right) << "\" y2=\""
        << py(0) << "\" stroke=\"black\"/>\n"
        << "<line x1=\"" << px(0) << "\" y1=\"" << py(0) << "\" x2=\"" << px(0) << "\" y2=\""
        << py(top) << "\" stroke=\"black\"/>\n"
        << "<text x=\"" << px(right / 2) << "\" y=\"" << py(0) + 32
        << "\" text-anchor=\"middle\">individuals</text>\n"
        << "<text transform=\"translate(" << x0 + 14 << " " << kTop + h / 2
        << ") rotate(-90)\" text-anchor=\"middle\">ms</text>\n";

    for (std::size_t i = 0; i < panel.series.size(); ++i) {
        const Series& s = panel.series[i];
        // A sixth series takes the first colour again.
        const std::string colour = kColours[i % std::size(kColours)];
        const char* dash = s.line == Series::Line::Floor  ? " stroke-dasharray=\"6 4\""
                           : s.line == Series::Line::Goal ? " stroke-dasharray=\"2 3\""
                                                          : "";
        svg << "<polyline fill=\"none\" stroke=\"" << colour << "\" stroke-width=\"2\"" << dash
            << " points=\"";
        // Stops at the shorter of the two lists, so a series with fewer times than sizes ends
        // early.
        for (std::size_t k = 0; k < s.ms.size() && k < sizes.size(); ++k) {
            svg << (k ? " " : "") << px(sizes[k]) << "," << py(s.ms[k]);
        }
        svg << "\"/>\n";
        if (s.line == Series::Line::Measured) {
            for (std::size_t k = 0; k < s.ms.size() && k < sizes.size(); ++k) {
                svg << "<circle cx=\"" << px(sizes[k]) << "\" cy=\"" << py(s.ms[k])
                    << "\" r=\"3\" fill=\"" << colour << "\"/>\n";
            }
        }
        // The legend, in rows of three under the axis.
        const double lx = x0 + kLeft + static_cast<double>(i % 3) * w / 3;
        // The fourth series starts the second row, 14 units below the first.
        const double ly = py(0) + 46 + static_cast<double>(i / 3) * 14;
        svg << "<line x1=\"" << lx << "\" y1=\"" << ly - 4 << "\" x2=\"" << lx + 22 << "\" y2=\""
            << ly - 4 << "\" stroke=\"" << colour << "\" stroke-width=\"2\"" << dash << "/>\n"
            << "<text x=\"" << lx + 28 << "\" y=\"" << ly << "\">" << escaped(s.name)
            << "</text>\n";
    }
}

}  // namespace

std::string svgplot(const std::vector<int>& sizes, const std::vector<Panel>& panels) {
    std::ostringstream svg;
    // Without panels the image is still one panel wide.
    const double width = kPanelWidth * static_cast<double>(std::max<std::size_t>(panels.size(), 1));
    svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << width << "\" height=\""
        << kPanelHeight + 10 << "\" font-family=\"sans-serif\" font-size=\"11\">\n"
        << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
    for (std::size_t p = 0; p < panels.size(); ++p) {
        drawpanel(svg, kPanelWidth * static_cast<double>(p), sizes, panels[p]);
    }
    svg << "</svg>\n";
    return svg.str();
}

}  // namespace ttafel::bench
