#include "tinytafel/report_options.h"

#include <algorithm>
#include <string>

#include "database/database_messages.h"
#include "database/database_state.h"
#include "database/failure.h"
#include "database/open_files.h"
#include "forms/form_state.h"
#include "forms/prompts.h"
#include "forms/status_line.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/handover_block.h"
#include "platform/key_codes.h"
#include "platform/output_channels.h"
#include "settings/settings_state.h"
#include "surnames/soundex_sort.h"
#include "surnames/surname_table.h"
#include "tinytafel/record_writer.h"
#include "tinytafel/report_job.h"
#include "tinytafel/report_messages.h"
#include "tinytafel/report_state.h"

namespace ttafel::tinytafel {

namespace {

constexpr int kSurnameOrder = 1;
constexpr int kSoundexOrder = 2;
constexpr int kMaxLevel = 3;
constexpr char kLineFeed = '\n';

// The digit a key stands for; 0 for any key that is no digit.
int digitvalue(int code) {
    return code >= '0' && code <= '9' ? code - '0' : 0;
}

bool isscreen(std::string_view name) {
    return platform::trimname(name) == platform::kScreenDevice;
}

// The user's database, which a report must never overwrite.
constexpr int kDatabaseFiles[] = {fnames::kNameFile,   fnames::kMiscFile, fnames::kIndexFile,
                                  fnames::kSelectFile, fnames::kRelFile,  fnames::kSetupTable};

// True when output under `name` would replace a database file or the
// hand-over block, which the suite's next program needs.
bool issuitefile(const ReportJob& job, std::string_view name) {
    for (int f : kDatabaseFiles) {
        if (job.files.samefile(name, job.block.fname[f])) return true;
    }
    return job.files.samefile(name, job.blockpath);
}

// Puts seq in the order asked for, sorting only when it holds the other.
// False when the user abandoned the sort with Esc.
bool takesequence(const ReportJob& job, int order) {
    auto& table = job.table;
    if (order == table.curseq) return true;
    table.curseq = order;
    if (order == kSoundexOrder) {
        surnames::soundexsort(job);
        return job.form.exitkey != keys::kEsc;
    }
    for (int k = 1; k <= table.NS; ++k) table.seq[k] = static_cast<std::int16_t>(k);
    return true;
}

// False when the user left with Esc (at the question or during the sort).
bool choosesequence(const ReportJob& job) {
    forms::statusmessage(job, messages::kSequence);
    const int key = forms::waitkey(job);
    if (key == keys::kEsc) return false;
    return takesequence(job, digitvalue(key) == kSoundexOrder ? kSoundexOrder : kSurnameOrder);
}

void takeinterestlevel(surnames::SurnameTable& table, int level) {
    table.minlevel = std::clamp(level, 0, kMaxLevel);
}

bool chooseinterestlevel(const forms::Screen& screen, surnames::SurnameTable& table) {
    forms::statusmessage(screen, messages::kInterestLevel);
    const int key = forms::waitkey(screen);
    if (key == keys::kEsc) return false;
    takeinterestlevel(table, digitvalue(key));
    return true;
}

// rptmingroup, never below the build's mingroup; a size of its own only when
// every interest level is reported.
void takegroupsize(const surnames::SurnameTable& table, ReportState& report, int size) {
    const int mingroup = table.mingroup;
    report.rptmingroup = table.minlevel > 0 ? mingroup : std::max(size, mingroup);
}

bool choosegroupsize(const forms::Screen& screen, const surnames::SurnameTable& table,
                     ReportState& report) {
    takegroupsize(table, report, table.mingroup);
    if (table.minlevel > 0) return true;
    const auto typed = forms::numericprompt(screen, messages::kGroupSize, table.mingroup);
    forms::colorpair(screen, 1);
    if (!typed) return false;
    takegroupsize(table, report, forms::roundednumber(*typed));
    return true;
}

// Sets rptname and eolextra for rptdest.
void takedestination(ReportState& rpt, const HandoverBlock& block) {
    const std::string& pdest = block.fname[fnames::kPrinterDest];
    rpt.rptname = rpt.rptdest == dest::kScreen ? std::string(platform::kScreenDevice) : pdest;
    rpt.eolextra.clear();
    if (rpt.rptdest == dest::kFile) {
        rpt.rptname = block.fname[fnames::kTtafelFile];
        if (block.pstring[3].find(kLineFeed) == std::string::npos)
            rpt.eolextra = std::string(1, kLineFeed);
    }
}

// The SELECT question; false on Esc. Sets rptdest, rptname and eolextra.
bool choosedestination(const forms::Screen& screen, ReportState& rpt) {
    forms::statusmessage(screen, messages::kSelect);
    for (;;) {
        const int key = forms::waitkey(screen);
        if (key == keys::kEsc) return false;
        rpt.rptdest = digitvalue(key);
        if (rpt.rptdest >= dest::kScreen && rpt.rptdest <= dest::kFile) break;
        forms::errortone(screen);
    }
    forms::clearstatus(screen);
    takedestination(rpt, screen.block);
    return true;
}

// Opens rptname and sends what starts the output. A channel left open by an
// earlier attempt (its start-up strings failed) is closed first.
bool opendestination(const ReportJob& job) {
    auto& rpt = job.report;
    if (rpt.output) rpt.output->close();
    rpt.output.reset();
    if (isscreen(rpt.rptname)) {
        rpt.output = std::make_unique<platform::ScreenOutput>(job.console);
    } else if (!issuitefile(job, rpt.rptname)) {
        rpt.output = job.files.openoutput(rpt.rptname);
    }
    if (!rpt.output) return false;
    // Every channel passes lines through whole, so devices need no line-width setting.
    if (rpt.rptdest == dest::kPrinter) {
        const auto& p = job.block.pstring;
        return rpt.output->write(p[1] + p[2] + p[3] + rpt.eolextra);
    }
    job.console.locate(1, 1);
    return rpt.output->write("\r");
}

// "Opening" and one attempt at rptname. A failure sounds the tone, is told
// (the status line blanked only up to kUnableToOpenLastColumn) and waits for
// a key.
database::Result tryopen(const ReportJob& job) {
    auto& rpt = job.report;
    forms::statusmessage(job, messages::kOpening.column,
                         std::string(messages::kOpening.text) + rpt.rptname);
    if (opendestination(job)) return {};
    const int file = rpt.rptdest == dest::kFile ? fnames::kTtafelFile : fnames::kPrinterDest;
    auto failure = database::Failure::unopened(messages::kUnableToOpen, file, rpt.rptname);
    failure.lastcolumn = messages::kUnableToOpenLastColumn;
    failure.tone = true;
    return database::fail(job, std::move(failure));
}

void startoutput(const ReportJob& job) {
    job.db.openok = false;
    job.report.abandoned = false;
    job.report.pausereq = false;
}

void takemargin(ReportState& rpt, const settings::PrinterParams& printer) {
    const bool margined = rpt.rptdest == dest::kPrinter || rpt.rptdest == dest::kFile;
    rpt.rptmargin = margined ? std::max(printer.fmargin, 0) : 0;
}

// Opens the NAME and MISC files for a report of the table; the failure (told)
// when there is no table or a file does not open.
database::Result preparereport(const ReportJob& job) {
    auto& rpt = job.report;
    rpt.failure.reset();
    forms::colorpair(job, 1);
    if (job.table.NS == 0)
        return database::fail(job,
                              database::Failure::about(surnames::kTableEmpty, fnames::kNameFile));
    if (auto opened = database::opennamefile(job); !opened) return opened;
    // A negative offset has no meaning: taken as none.
    rpt.rptoffset = std::max(job.printer.foffset, 0);
    rpt.pageline = 0;
    return database::openmiscfile(job);
}

// Why a report stopped before its end: what it met, or the user's Esc.
database::Failure givenup(const ReportState& report) {
    if (report.failure) return *report.failure;
    return {0, "", fnames::kTtafelFile, "the report could not be written"};
}

// Writes the report to the open output and closes the files.
void writeandclose(const ReportJob& job) {
    const bool screen = job.report.rptdest == dest::kScreen;
    forms::colorpair(job, 1);
    if (screen) job.console.cls();
    forms::statusmessage(job, messages::kCreating);
    job.form.exitkey = 0;
    if (screen) job.console.locate(1, 1);
    writereport(job);
    database::closefiles(job.db);
    closeoutput(job.report);
}

}  // namespace

void openoutput(const ReportJob& job) {
    auto& rpt = job.report;
    startoutput(job);
    const std::string& pdest = job.block.fname[fnames::kPrinterDest];
    bool ask = pdest != platform::kScreenDevice;
    if (!ask) {
        rpt.rptname = pdest;
        rpt.rptdest = dest::kScreen;
        rpt.eolextra.clear();
    }
    for (;;) {
        if (ask && !choosedestination(job, rpt)) {
            rpt.rptdest = dest::kNone;
            break;
        }
        if (tryopen(job)) {
            job.db.openok = true;
            break;
        }
        if (rpt.rptdest == dest::kScreen) break;
        ask = true;
    }
    takemargin(job.report, job.printer);
}

bool createreport(const ReportJob& job) {
    if (!preparereport(job)) return false;
    if (!choosesequence(job) || !chooseinterestlevel(job, job.table) ||
        !choosegroupsize(job, job.table, job.report))
        return false;
    openoutput(job);
    if (!job.db.openok) return false;
    writeandclose(job);
    return job.report.rptdest == dest::kScreen;
}

database::Result createreport(const ReportJob& job, const ReportAnswers& answers) {
    if (auto ready = preparereport(job); !ready) return ready;
    if (!takesequence(job, answers.sequence == kSoundexOrder ? kSoundexOrder : kSurnameOrder)) {
        return givenup(job.report);
    }
    takeinterestlevel(job.table, answers.minlevel);
    takegroupsize(job.table, job.report, answers.mingroup);
    startoutput(job);
    job.report.rptdest = std::clamp(answers.destination, dest::kScreen, dest::kFile);
    takedestination(job.report, job.block);
    const database::Result opened = tryopen(job);
    job.db.openok = static_cast<bool>(opened);
    takemargin(job.report, job.printer);
    if (!opened) return opened;
    writeandclose(job);
    if (job.report.abandoned || job.form.exitkey == keys::kEsc) return givenup(job.report);
    return {};
}

}  // namespace ttafel::tinytafel
