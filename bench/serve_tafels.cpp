// Writes the Tiny Tafels of the service's benchmark (bench/serve): a
// collection of FILES files of LINES data lines each, and mine.tt of 300
// lines drawn alike. Soundex codes come with the frequencies of real
// surnames, which follow Zipf's law: the code of rank r is drawn in
// proportion to 1/r, so that the most common of 2,500 codes holds about a
// tenth of all lines, as a large collection's most common surnames do.
//
//   bench_serve_tafels DIR FILES LINES
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "surnames/interest_levels.h"
#include "surnames/soundex.h"

namespace {

namespace fs = std::filesystem;

constexpr int kCodes = 2500;
constexpr int kMineLines = 300;

struct Random {
    std::uint64_t seed;
    std::uint32_t operator()() {
        seed = seed * 6364136223846793005u + 1442695040888963407u;
        return static_cast<std::uint32_t>(seed >> 32);
    }
    int below(int n) { return static_cast<int>((*this)() % static_cast<std::uint32_t>(n)); }
    double unit() { return (*this)() / 4294967296.0; }
};

std::string randomsurname(Random& next) {
    static const char consonants[] = "BCDFGHJKLMNPRSTVWZ";
    static const char vowels[] = "aeiouy";
    std::string name(1, consonants[next.below(18)]);
    for (int i = 0, n = 1 + next.below(6); i < n; ++i) {
        name += vowels[next.below(6)];
        name += static_cast<char>(consonants[next.below(18)] - 'A' + 'a');
    }
    return name;
}

// Codes by rank, each with a few spellings.
std::vector<std::vector<std::string>> spellings(Random& next) {
    std::map<std::string, std::vector<std::string>> bycode;
    std::vector<std::string> order;
    while (order.size() < kCodes) {
        const std::string name = randomsurname(next);
        auto& names = bycode[ttafel::surnames::surnamesoundex(name)];
        if (names.empty()) order.push_back(ttafel::surnames::surnamesoundex(name));
        if (names.size() < 4) names.push_back(name);
    }
    for (int i = 0; i < 20000; ++i) {  // more spellings of the codes met so far
        const std::string name = randomsurname(next);
        auto found = bycode.find(ttafel::surnames::surnamesoundex(name));
        if (found != bycode.end() && found->second.size() < 4) found->second.push_back(name);
    }
    std::vector<std::vector<std::string>> ranked;
    for (const std::string& code : order) ranked.push_back(bycode[code]);
    return ranked;
}

// Rank r drawn with weight 1/(r + 1), by the cumulative weights.
class Zipf {
public:
    Zipf() {
        double total = 0;
        for (int r = 0; r < kCodes; ++r) cumulative_.push_back(total += 1.0 / (r + 1));
        for (double& c : cumulative_) c /= total;
    }
    int operator()(Random& next) const {
        const double u = next.unit();
        int low = 0, high = kCodes - 1;
        while (low < high) {
            const int mid = (low + high) / 2;
            if (cumulative_[mid] < u) low = mid + 1;
            else high = mid;
        }
        return low;
    }

private:
    std::vector<double> cumulative_;
};

std::string tafel(Random& next, const Zipf& zipf, const std::vector<std::vector<std::string>>& codes, int number,
                  int lines) {
    static const char* places[] = {"Boston, MA", "Cork, Ireland", "Bremen", "Ohio", "Ontario", "Uppsala", "Kent",
                                   "Lancaster", "Riga", "Quebec"};
    std::ostringstream t;
    t << "N Researcher " << number << "\r\nA " << number << " Main Street\r\nT (415) 555-" << 1000 + number % 9000
      << "\r\nZ " << lines << "\r\n";
    for (int i = 0; i < lines; ++i) {
        const auto& names = codes[zipf(next)];
        const std::string& name = names[next.below(static_cast<int>(names.size()))];
        const int from = 1500 + next.below(420);
        const int to = from + next.below(80);
        const auto flag = [&] { return ttafel::surnames::interestchars[next.below(4)]; };
        t << ttafel::surnames::surnamesoundex(name) << ' ' << from << flag() << to << flag() << name;
        if (next.below(2)) t << '\\' << places[next.below(10)];
        if (next.below(2)) t << '/' << places[next.below(10)];
        t << "\r\n";
    }
    t << "W 3 Jan 2027\r\n";
    return t.str();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: bench_serve_tafels DIR FILES LINES\n";
        return 2;
    }
    const fs::path dir = argv[1];
    const int files = std::atoi(argv[2]), lines = std::atoi(argv[3]);
    fs::create_directories(dir / "collected");
    Random next{2027};
    const Zipf zipf;
    const auto codes = spellings(next);
    std::ofstream(dir / "mine.tt", std::ios::binary) << tafel(next, zipf, codes, 0, kMineLines);
    for (int i = 1; i <= files; ++i)
        std::ofstream(dir / "collected" / ("tafel" + std::to_string(i) + ".tt"), std::ios::binary)
            << tafel(next, zipf, codes, i, lines);
    return 0;
}
