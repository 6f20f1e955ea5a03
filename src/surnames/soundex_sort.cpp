#include "surnames/soundex_sort.h"

#include <string>

#include "forms/form_state.h"
#include "forms/status_line.h"
#include "platform/key_codes.h"
#include "platform/keyboard.h"
#include "platform/messages.h"
#include "platform/text.h"
#include "surnames/names.h"
#include "surnames/surname_table.h"

namespace ttafel::surnames {

namespace {

constexpr platform::Message kSorting{30, "Sorting Soundex Codes"};
constexpr int kProgressColumn = 27;
constexpr int kProgressLastColumn = 77;

// A number with a blank in front, or its minus sign.
std::string signednumber(int v) {
    std::string text(1, v < 0 ? '-' : ' ');
    return text += numtext(v);
}

// A Shell sort over seq with gaps 2^k - 1 and an insertion pass along each gap
// chain. Equal keys are never exchanged by a comparison, but the gap passes
// can still change their relative order; the report depends on exactly the
// order this procedure gives.
class SoundexSort {
  public:
    SoundexSort(const forms::Screen& screen, SurnameTable& table)
        : screen_(screen), table_(table), NS_(table.NS) {}

    // False when the user abandoned the sort with Esc.
    bool run() {
        D_ = 1;
        while (2 * (D_ + 1) <= NS_ + 1) D_ = 2 * (D_ + 1) - 1;
        for (; D_ > 0; D_ /= 2) {
            for (IX_ = 1; IX_ <= D_; ++IX_) {
                for (JX_ = IX_; JX_ <= NS_ - D_; JX_ += D_) {
                    if (!insertnext()) return false;
                }
            }
        }
        return true;
    }

  private:
    // Compares seq[JX] with seq[JX + D] and moves the second down its chain
    // while it has the smaller key.
    bool insertnext() {
        auto& seq = table_.seq;
        const auto& sdxkey = table_.sdxkey;
        const int a = seq[JX_];
        const int b = seq[JX_ + D_];
        if (!poll(false)) return false;
        if (sdxkey[a] <= sdxkey[b]) return true;
        const int t = b;
        KX_ = JX_;
        seq[KX_ + D_] = static_cast<std::int16_t>(a);
        for (;;) {
            KX_ -= D_;
            if (KX_ < IX_) break;
            const int before = seq[KX_];
            if (!poll(true)) return false;
            if (sdxkey[t] >= sdxkey[before]) break;
            seq[KX_ + D_] = static_cast<std::int16_t>(before);
        }
        seq[KX_ + D_] = static_cast<std::int16_t>(t);
        return true;
    }

    // Looks for a key without waiting; a key shows the progress line. False on Esc.
    bool poll(bool inserting) {
        const auto key = screen_.keyboard.poll();
        screen_.form.exitkey = key ? key->code : 0;
        return !key || showprogress(*key, inserting);
    }

    // Kept apart from the poll, which runs at every comparison. False on Esc.
    [[gnu::cold]] bool showprogress(platform::Key key, bool inserting) {
        std::string progress = "NS=" + signednumber(NS_) + ",D=" + signednumber(D_) +
                               ",IX=" + signednumber(IX_) + ",JX=" + signednumber(JX_);
        if (inserting) progress += ",KX=" + signednumber(KX_);
        forms::statusmessageto(screen_, kProgressColumn, progress, kProgressLastColumn);
        return key.code != keys::kEsc;
    }

    const forms::Screen& screen_;
    SurnameTable& table_;
    const int NS_;
    int D_ = 0;   // current gap
    int IX_ = 0;  // start of the current gap chain
    int JX_ = 0;  // current position in the chain
    int KX_ = 0;  // insertion position while an entry moves down the chain
};

}  // namespace

void soundexsort(const Names& names) {
    names.form.exitkey = 0;
    forms::colorpair(names, 1);
    forms::statusmessage(names, kSorting);
    if (SoundexSort(names, names.table).run()) return;
    auto& table = names.table;
    for (int k = 1; k <= table.NS; ++k) table.seq[k] = static_cast<std::int16_t>(k);
    table.curseq = 1;
    names.form.exitkey = keys::kEsc;
}

}  // namespace ttafel::surnames
