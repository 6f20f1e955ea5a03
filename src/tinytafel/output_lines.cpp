/*
 * Carries finished report lines to the open output and keeps the printer's page count. emitline
 * trims and cuts rptline, ejects a page that is nearly full, then sends the text and its line end
 * through sendoutput, where a failed write is retried or the report given up. Two marks stop a
 * report: abandoned silences the output here, while exitkey ends the loops of the record writer.
 * endreport comes last, since it closes the output.
 */
#include "tinytafel/output_lines.h"

#include <algorithm>
#include <string>

#include "forms/form_state.h"
#include "forms/status_line.h"
#include "platform/console.h"
#include "platform/handover_block.h"
#include "platform/key_codes.h"
#include "platform/keyboard.h"
#include "platform/messages.h"
#include "platform/text.h"
#include "settings/settings_state.h"
#include "tinytafel/report_job.h"
#include "tinytafel/report_line.h"
#include "tinytafel/report_messages.h"
#include "tinytafel/report_state.h"

namespace ttafel::tinytafel {

namespace {

constexpr int kTrailingBlankRun = 11;
constexpr char kPauseMark =
    '\xFE';  // in the page eject: end of the eject text, pause after each page

bool abandon(ReportState& report, forms::FormState& form) {
    report.abandoned = true;
    form.exitkey = keys::kEsc;
    return false;
}

// The output named rptname could not be written.
database::Failure writefailure(const ReportState& report) {
    // A screen report is filed under the printer destination too; only rptname tells them apart.
    const int file = report.rptdest == dest::kFile ? fnames::kTtafelFile : fnames::kPrinterDest;
    return {messages::kWriteError.column, platform::naming(messages::kWriteError, report.rptname),
            file, "cannot be written"};
}

// A write to the output failed: asks the user whether to try it again.
// Returns true when the write is to be repeated.
bool writeerror(const ReportJob& job) {
    database::Failure failure = writefailure(job.report);
    if (!job.display.retry(failure)) {
        // Kept in the report so that createreport can hand the reason back after the output is
        // closed.
        job.report.failure = std::move(failure);
        return abandon(job.report, job.form);
    }
    forms::statusmessage(job, messages::kCreating);
    return true;
}

// eolextra is a line feed only for a file whose pstring[3] has none; otherwise it is empty.
std::string lineendtext(const HandoverBlock& block, const ReportState& report) {
    if (report.rptdest == dest::kScreen) return "\r";
    return block.pstring[3] + report.eolextra;
}

}  // namespace

// With text in columns 16 to 20 and blanks after it, the run starts at 21 and the result is 20.
// The cap at size + 1 matters when `from` lies beyond the line.
int lastsentcolumn(std::string_view line, int from) {
    return std::min(firstblankrun(line, from, kTrailingBlankRun),
                    static_cast<int>(line.size()) + 1) -
           1;
}

bool sendoutput(const ReportJob& job, std::string_view bytes) {
    for (;;) {
        if (job.report.output && job.report.output->write(bytes)) return true;
        if (!writeerror(job)) return false;
    }
}

void lineend(const ReportJob& job) {
    ++job.report.pageline;
    sendoutput(job, lineendtext(job.block, job.report));
}

void pageeject(const ReportJob& job) {
    auto& rpt = job.report;
    if (rpt.abandoned) {
        rpt.pageline = 0;
        return;
    }
    // An eject text holding only the mark becomes empty here, so the page is filled with line ends
    // and then pauses.
    std::string_view eject = job.block.pstring[4];
    if (size_t mark = eject.find(kPauseMark); mark != std::string_view::npos) {
        eject = eject.substr(0, mark);
        rpt.pausereq = true;
    }
    if (!eject.empty()) {
        if (!sendoutput(job, eject)) return;
    } else {
        const std::string fill = job.block.pstring[3] + rpt.eolextra;
        while (rpt.pageline < job.printer.flength) {
            if (!sendoutput(job, fill)) return;
            ++rpt.pageline;
        }
    }
    if (rpt.pausereq) {
        // Cleared before the prompt, because PgDn there sets it again for the next page.
        rpt.pausereq = false;
        waitprompt(job);
    }
    rpt.pageline = 0;
}

void waitprompt(const ReportJob& job) {
    auto& con = job.console;
    auto& rpt = job.report;
    const int row = con.cursorrow(), col = con.cursorcol();
    forms::statusmessageto(job, messages::kWaiting.column,
                           platform::naming(messages::kWaiting, numtext(rpt.rptentry)),
                           messages::kWaitingLastColumn);
    const platform::Key key = forms::waitforkey(job);
    // Esc here sets exitkey but not abandoned, so the line in hand and the final page eject still
    // go out.
    job.form.exitkey = key.extended() ? key.ext : key.code;
    if (!rpt.pausereq) rpt.pausereq = key.extended() && key.ext == keys::kPgDn;
    if (job.form.exitkey != keys::kEsc) forms::statusmessage(job, messages::kCreating);
    con.locate(row, col);
}

void emitline(const ReportJob& job) {
    auto& rpt = job.report;
    const int last = lastsentcolumn(rpt.rptline, rpt.rptmargin + kSurnameColumn);
    // More than nine tenths of the form length used. The page test comes first:
    // a line that the offset drops still starts a new page.
    const bool pagefull = rpt.pageline * 10 > job.printer.flength * 9;
    // With a form length of 66, 59 lines give 590 against 594 and stay; 60 lines give 600 and
    // eject.
    if (rpt.rptdest == dest::kPrinter && pagefull) {
        pageeject(job);
        if (!rpt.abandoned) lineend(job);
        if (!rpt.abandoned) lineend(job);
    }
    if (!rpt.abandoned && rpt.rptoffset < last) {
        const std::string_view line(rpt.rptline);
        // An offset of 5 with last at 40 sends 35 characters, columns 6 to 40.
        if (sendoutput(job, line.substr(rpt.rptoffset, last - rpt.rptoffset))) lineend(job);
    }
    // Refilled to full width even when nothing was sent, as puttext never lengthens the line and
    // would leave old text showing.
    rpt.rptline.assign(kLineWidth, ' ');
    if (rpt.rptdest == dest::kScreen) job.console.locate(job.console.cursorrow(), 1);
}

void endreport(const ReportJob& job) {
    auto& rpt = job.report;
    if (rpt.rptdest == dest::kPrinter && rpt.pageline > 0) pageeject(job);
    // What the output holds back (a spooler's job, a device's buffer) is only
    // known to have arrived once it is closed.
    if (rpt.output) {
        const bool closed = rpt.output->close();
        rpt.output.reset();
        // A report already given up keeps its first failure.
        if (!closed && !rpt.abandoned) {
            rpt.failure = database::fail(job, writefailure(rpt)).failure;
            rpt.abandoned = true;
        }
    }
    forms::statusmessage(job, messages::kEnd);
    forms::waitkey(job);
    job.console.locate(platform::kStatusRow, messages::kEnd.column);
    job.console.print(std::string(messages::kEndLastColumn - messages::kEnd.column + 1, ' '));
    if (rpt.rptdest == dest::kScreen) job.console.cls();
}

}  // namespace ttafel::tinytafel
