/*
 * Asks for a number on the status line and converts the typed cells. numericprompt hands the field
 * to editline through the shared FormState, copies the cells back with grabfield and passes them
 * to numberfromtext. The result is still a fraction; roundednumber or truncatednumber makes it
 * whole.
 */
#include "forms/prompts.h"

#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

#include "forms/field_editor.h"
#include "forms/form_reader.h"
#include "forms/form_state.h"
#include "forms/form_tables.h"
#include "forms/screen.h"
#include "platform/console.h"
#include "platform/key_codes.h"
#include "platform/text.h"

namespace ttafel::forms {

namespace {

constexpr int kPromptFieldWidth = 4;

// The limits are tested before the cast because converting a double beyond the range of int, such
// as HUGE_VAL, is undefined.
int clamped16(double whole) {
    if (whole > 32767) return 32767;
    if (whole < -32768) return -32768;
    return static_cast<int>(whole);
}

}  // namespace

std::optional<double> numericprompt(const Screen& screen, const Message& question, int value) {
    auto& form = screen.form;
    colorpair(screen, 1);
    const int questionend = question.column + static_cast<int>(question.text.size()) - 1;
    statusmessageto(screen, question.column, question.text, questionend);
    // A 10-character question at column 5 ends in column 14, so the field takes columns 15 to 18.
    form.winleft = questionend + 1;
    colorpair(screen, itemtype::kNumeric);
    screen.console.locate(platform::kStatusRow, form.winleft);
    screen.console.print(rightaligned(numtext(value), kPromptFieldWidth));
    form.currow = platform::kStatusRow;
    form.winright = form.winleft + kPromptFieldWidth - 1;
    editline(screen);
    grabfield(screen);
    colorpair(screen, 1);
    // The cells were already copied, so fieldtext changes even when Esc gives no number.
    if (form.exitkey == keys::kEsc) return std::nullopt;
    return numberfromtext(form.fieldtext);
}

double numberfromtext(std::string_view text) {
    // Gather the number's characters without the blanks, then convert them in
    // one go (locale-independent, exact to the nearest double).
    std::string number;
    bool digits = false;
    bool point = false;
    for (char c : text) {
        // Blanks are skipped inside the number too: "1 2" reads as 12, while "12-3" stops at the
        // sign and gives 12.
        if (c == ' ') continue;
        if (number.empty() && (c == '+' || c == '-')) {
            number += c;
        } else if (c >= '0' && c <= '9') {
            number += c;
            digits = true;
        } else if (c == '.' && !point) {
            number += c;
            point = true;
        } else {
            break;
        }
    }
    if (!digits) return 0;
    // from_chars accepts a leading minus but no plus.
    if (number[0] == '+') number.erase(0, 1);
    double value = 0;
    const auto result = std::from_chars(number.data(), number.data() + number.size(), value);
    // from_chars leaves value untouched when out of range, so the result is set here.
    if (result.ec == std::errc::result_out_of_range) {
        // Too large when the whole part has a digit other than 0; too small otherwise.
        const std::string whole = number.substr(0, number.find('.'));
        const bool large = whole.find_first_of("123456789") != std::string::npos;
        value = !large ? 0 : number[0] == '-' ? -HUGE_VAL : HUGE_VAL;
    }
    return value;
}

int roundednumber(double value) { return clamped16(std::round(value)); }  // halves away from zero

int truncatednumber(double value) { return clamped16(std::trunc(value)); }

}  // namespace ttafel::forms
