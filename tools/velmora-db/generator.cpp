/*
 * Builds a made-up genealogy database in memory from a count and a seed. A single random generator
 * is passed through all the steps, so adding, removing or moving a draw changes everything made
 * after it. People are made and shuffled first, because marriages and lists refer to them by
 * position, counted from 1. Birth places are trimmed after the marriages, since both use up the
 * same range of pointers.
 */
#include "generator.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace ttafel::dbtool {

namespace {

// A small generator of our own, so that a seed gives the same database with
// every standard library.
class Random {
public:
    // The added 1 gives seed 0 a state of 1. A state of 0 would stay 0 through all the shifts, and
    // every draw would be the same.
    explicit Random(std::uint32_t seed) : state_(seed * 2654435761u + 1) {}
    // A 32-bit xorshift step: the order and sizes of the shifts fix the sequence, so changing them
    // changes the database of a given seed.
    std::uint32_t next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }
    // 0 to n - 1.
    int below(int n) { return n <= 0 ? 0 : static_cast<int>(next() % static_cast<std::uint32_t>(n)); }
    // True with the given chance in percent.
    bool percent(int chance) { return below(100) < chance; }
    template <typename T, std::size_t N>
    const T& pick(const std::array<T, N>& from) {
        return from[static_cast<std::size_t>(below(static_cast<int>(N)))];
    }

private:
    std::uint32_t state_;
};

// The length and order of these tables are part of the result: pick takes a remainder by the
// length, so one more entry changes the choices made for a given seed.
constexpr std::array<const char*, 24> kStarts = {"AB", "BR", "CAR", "DA", "ED", "FL", "GR", "HAR",
                                                 "JO", "KEL", "LAN", "MAC", "MOR", "NEW", "OS", "PE",
                                                 "QUI", "RO", "SCH", "SH", "TH", "VAN", "WH", "ZE"};
constexpr std::array<const char*, 20> kMiddles = {"",   "A",  "E",  "I",  "O",  "U",  "AR",
                                                  "EN", "IL", "OR", "UM", "ER", "AN", "ES",
                                                  "OL", "AS", "IN", "ET", "AL", "Y"};
constexpr std::array<const char*, 20> kEnds = {"SON", "S",   "TON",  "LEY", "MAN", "ER",  "FORD",
                                               "WELL", "BY", "HAM",  "ING", "ETT", "OCK", "EY",
                                               "WOOD", "DALE", "LAND", "KE", "T",  "ZEN"};
constexpr std::array<const char*, 16> kMen = {"John",   "William", "James", "George", "Thomas", "Henry",
                                              "Charles", "Joseph", "Samuel", "Edward", "Robert", "Peter",
                                              "Walter", "Frank",  "Albert", "Hans"};
constexpr std::array<const char*, 16> kWomen = {"Mary",  "Anna",    "Elizabeth", "Sarah", "Margaret", "Emma",
                                                "Alice", "Martha",  "Catherine", "Ellen", "Jane",     "Clara",
                                                "Ida",   "Johanna", "Louise",    "Rose"};
constexpr std::array<const char*, 16> kTowns = {"Boston",   "Salem",   "Albany",  "Hartford", "Bristol", "York",
                                                "Hamburg",  "Bremen",  "Leiden",  "Cork",     "Dundee",  "Lyon",
                                                "Springfield", "Dover", "Chester", "Richmond"};
constexpr std::array<const char*, 12> kCounties = {"Suffolk", "Essex",   "Kent",  "Norfolk", "Albany", "Hartford",
                                                   "Devon",   "Lincoln", "Perth", "Cork",    "Bristol", "Wayne"};

// Joins a start, one or two middles and an end, such as CAR, EN and SON to CARENSON. Nothing keeps
// two calls from giving the same name.
std::string surname(Random& rng) {
    std::string s = std::string(rng.pick(kStarts)) + rng.pick(kMiddles);
    if (rng.percent(50)) s += rng.pick(kMiddles);
    return s + rng.pick(kEnds);
}

}  // namespace

gedcom::DatabaseModel generatemodel(const GenerateOptions& options) {
    Random rng(options.seed);
    // A negative count becomes 0. One surname is still drawn then, but the loops over individuals
    // do not run.
    const int count = std::clamp(options.count, 0, gedcom::kMaxIndividuals);
    gedcom::DatabaseModel m;
    m.marriedindex = options.marriedindex;

    // One surname per three individuals; the first three are the very large families.
    const int groups = std::max(1, count / 3);
    std::vector<std::string> names;
    for (int g = 0; g < groups; ++g) names.push_back(surname(rng));
    for (int n = 1; n <= count; ++n) {
        gedcom::Individual ind;
        int group;
        if (n <= groups) {
            group = n - 1;  // every surname has at least one bearer
        } else if (rng.percent(30)) {
            group = rng.below(std::min(groups, 3));
        } else {
            int r = rng.below(groups);
            // Squaring pulls the numbers down: with 100 groups, r = 50 gives 25 and r = 99 gives
            // 98, so half of the draws land in the first quarter of the groups.
            group = r * r / groups;  // smaller numbers more often: families of many sizes
        }
        ind.surname = names[static_cast<std::size_t>(group)];
        ind.sex = rng.percent(50) ? 'F' : 'M';
        ind.given = ind.sex == 'F' ? rng.pick(kWomen) : rng.pick(kMen);
        if (rng.percent(40)) ind.given += std::string(" ") + (ind.sex == 'F' ? rng.pick(kWomen) : rng.pick(kMen));
        // Year 0 stands for a missing year, in about 8 of 100 cases; the others run from 1600 to
        // 1989.
        ind.year = static_cast<std::int16_t>(rng.percent(8) ? 0 : 1600 + rng.below(390));
        if (rng.percent(85)) ind.birthplace = std::string(rng.pick(kTowns)) + ", " + rng.pick(kCounties);
        if (rng.percent(10)) ind.intflags = static_cast<std::uint8_t>(rng.below(16));
        m.individuals.push_back(ind);
    }
    // Shuffle, so that the NAME file is not already in surname order.
    for (int i = count - 1; i > 0; --i) {
        std::swap(m.individuals[static_cast<std::size_t>(i)], m.individuals[static_cast<std::size_t>(rng.below(i + 1))]);
    }

    // Marry about half of the women to men of other families.
    std::vector<int> men;
    for (int n = 1; n <= count; ++n) {
        if (m.individuals[static_cast<std::size_t>(n - 1)].sex != 'F') men.push_back(n);
    }
    // One place more than there are individuals, so that a number counted from 1 can be the index.
    std::vector<bool> married(static_cast<std::size_t>(count) + 1, false);
    for (int n = 1; n <= count && !men.empty(); ++n) {
        gedcom::Individual& woman = m.individuals[static_cast<std::size_t>(n - 1)];
        if (woman.sex != 'F' || !rng.percent(50)) continue;
        int man = men[static_cast<std::size_t>(rng.below(static_cast<int>(men.size())))];
        // A woman who draws a man already taken stays single; there is no second draw, so fewer
        // than half of the women marry.
        if (married[static_cast<std::size_t>(man)]) continue;
        married[static_cast<std::size_t>(man)] = married[static_cast<std::size_t>(n)] = true;
        // Either partner may come first in the record, so readers of the model meet both orders.
        m.marriages.push_back(rng.percent(50) ? gedcom::Marriage{man, n} : gedcom::Marriage{n, man});
        // The new marriage's number, counted from 1, goes into both partners.
        int k = static_cast<int>(m.marriages.size());
        woman.marriage = k;
        m.individuals[static_cast<std::size_t>(man - 1)].marriage = k;
        // Set with |= so that the lower bits drawn earlier stay.
        if (rng.percent(5)) woman.intflags |= 128;  // keeps her own surname
    }

    // MISC pointers are 16-bit numbers: places beyond the last one are left out.
    int pointers = static_cast<int>(m.marriages.size());
    for (gedcom::Individual& ind : m.individuals) {
        if (!ind.birthplace.empty() && ++pointers > gedcom::kMaxMiscPointer) ind.birthplace.clear();
    }

    // A selection of about a third, and three lists of the relative work file.
    m.selection.emplace(static_cast<std::size_t>(count), 0);
    for (auto& b : *m.selection) b = rng.percent(33) ? 1 : 0;
    m.lists.emplace(3);
    for (auto& list : *m.lists) {
        // For 1000 individuals the length is 0 to 251. Without the test for 0, an empty database
        // could get a list naming individual 1. Entries are unsorted and may repeat.
        int length = count == 0 ? 0 : rng.below(count / 4 + 2);
        for (int k = 0; k < length; ++k) list.push_back(1 + rng.below(count));
    }
    m.relblocksize = 25;

    // The setups use no random draws, so they are the same for every seed.
    gedcom::PrinterSetup plain;
    plain.number = 1;
    plain.control = {"\x1b@", "", "", "", ""};
    gedcom::PrinterSetup wide;
    wide.number = 2;
    wide.width = 132;
    wide.control = {"\x1b@\x0f", "", "", "", ""};
    m.setups = {plain, wide};
    return m;
}

}  // namespace ttafel::dbtool
