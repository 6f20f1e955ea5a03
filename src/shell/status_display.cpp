/*
 * Puts the database routines' messages and questions on the status line and turns the key pressed
 * into their answer. Each method builds its own view of the program and keeps nothing between
 * calls.
 */
#include "shell/status_display.h"

#include "database/base_area.h"
#include "database/failure.h"
#include "forms/status_line.h"
#include "platform/key_codes.h"
#include "shell/program.h"

namespace ttafel::shell {

// Everything the database routines show is in colour pair 1.

void StatusDisplay::show(int column, std::string_view text) {
    const tinytafel::ReportJob view = prog_;
    forms::colorpair(view, 1);
    forms::statusmessage(view, column, text);
}

void StatusDisplay::clear() {
    const tinytafel::ReportJob view = prog_;
    forms::colorpair(view, 1);
    forms::clearstatus(view);
}

void StatusDisplay::tell(const database::Failure& failure) {
    const tinytafel::ReportJob view = prog_;
    if (failure.tone) forms::errortone(view);
    forms::colorpair(view, 1);
    // A last column of 0 or less means no right limit, so the text is placed by its start column
    // alone.
    if (failure.lastcolumn > 0) {
        forms::statusmessageto(view, failure.column, failure.text, failure.lastcolumn);
    } else {
        forms::statusmessage(view, failure.column, failure.text);
    }
    forms::waitkey(view);
    if (failure.cleared) forms::clearstatus(view);
}

bool StatusDisplay::retry(const database::Failure& failure) {
    const tinytafel::ReportJob view = prog_;
    const int key = forms::tell(view, {failure.column, failure.text});
    forms::clearstatus(view);
    // Esc alone gives up; any other key asks for another try.
    return key != keys::kEsc;
}

bool StatusDisplay::confirm(int column, std::string_view question) {
    const tinytafel::ReportJob view = prog_;
    const int key = forms::tell(view, {column, question});
    // Any key but Y or y is a no, Esc included.
    return key == 'Y' || key == 'y';
}

void StatusDisplay::showselection() {
    const tinytafel::ReportJob view = prog_;
    forms::colorpair(view, 1);
    database::showbase(view, prog_.sel);
    // Set again so that a pair chosen inside showbase does not carry over into later output.
    forms::colorpair(view, 1);
}

}  // namespace ttafel::shell
