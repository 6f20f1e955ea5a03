// The Tiny Tafel reader over any bytes, fed in pieces of the size the first
// byte gives: every data line it gives has a Soundex code, years and interest
// levels in range and a surname; a refused file has one finding and no data
// lines; the findings kept stay within their limit and are the same however
// the bytes are cut; what it gives shows on a terminal without control bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text_forms.h"
#include "matching/tafel_reader.h"

namespace {

using namespace ttafel;

struct Result {
    matching::TafelSummary summary;
    std::size_t lines = 0;
};

bool hascontrolbytes(std::string_view text) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return true;
    return false;
}

void checkline(const matching::DataLine& d) {
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    if (d.code.size() != 4 || d.code[0] < 'A' || d.code[0] > 'Z' || !digit(d.code[1]) || !digit(d.code[2]) ||
        !digit(d.code[3]))
        std::abort();
    if (d.earliest < 0 || d.earliest > 9999 || d.latest < 0 || d.latest > 9999) std::abort();
    if (d.earlylevel < 0 || d.earlylevel > 3 || d.latelevel < 0 || d.latelevel > 3) std::abort();
    if (d.surname.empty() || d.text.size() > 4 * matching::kLongestLine) std::abort();
    if (hascontrolbytes(printable(d.text))) std::abort();
}

Result read(std::string_view bytes, std::size_t piece) {
    Result r;
    matching::TafelReader reader([&](matching::DataLine&& d) {
        checkline(d);
        ++r.lines;
    });
    for (std::size_t i = 0; i < bytes.size() && !reader.refused(); i += piece) reader.feed(bytes.substr(i, piece));
    reader.finish();
    r.summary = reader.summary();
    return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t piece = data[0] % 16 + 1;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    const Result pieces = read(bytes, piece);
    const Result whole = read(bytes, bytes.size() + 1);
    const matching::TafelSummary& s = pieces.summary;
    if (s.findings.size() > matching::kMostFindings) std::abort();
    if (s.refused && (s.findings.size() != 1 || s.datalines != 0)) std::abort();
    if (!s.refused && static_cast<std::size_t>(s.datalines) != pieces.lines) std::abort();
    if (s.findings.size() != whole.summary.findings.size() || s.datalines != whole.summary.datalines) std::abort();
    for (std::size_t i = 0; i < s.findings.size(); ++i) {
        if (s.findings[i].message != whole.summary.findings[i].message) std::abort();
        if (hascontrolbytes(printable(s.findings[i].message))) std::abort();
    }
    return 0;
}
