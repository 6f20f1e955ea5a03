#pragma once
// The benchmark's table as a small plot: an SVG of time against size, one
// panel for each step with its floor beside it.
#include <string>
#include <vector>

namespace ttafel::bench {

struct Series {
    enum class Line { Measured, Floor, Goal };
    std::string name;
    Line line = Line::Measured;
    std::vector<double> ms;  // one for each size
};

struct Panel {
    std::string title;
    std::vector<Series> series;
};

// The SVG text of the panels side by side; the x axis counts individuals.
std::string svgplot(const std::vector<int>& sizes, const std::vector<Panel>& panels);

}  // namespace ttafel::bench
