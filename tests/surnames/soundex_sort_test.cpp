/*
 * Checks the sort that orders a surname table by soundex key through its sequence list. Each test
 * fills a table, queues keystrokes where it needs them, runs the sort and looks at the resulting
 * sequence, and in most cases at the exit key and status line too. The sort polls the keyboard
 * while it works, so the number of idle polls queued decides how far it has come when a key
 * arrives.
 */
#include "surnames/soundex_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "test_program.h"

namespace ttafel::surnames {
namespace {

using testing::TestProgram;

// A table in table order whose entry i has keys[i - 1].
void filltable(SurnameTable& table, const std::vector<int>& keys) {
    // Entries are numbered from 1, so element 0 is spare and the arrays must be longer than NS.
    table.NS = static_cast<int>(keys.size());
    table.sdxkey.assign(keys.size() + 4, 0);
    table.seq.assign(keys.size() + 4, 0);
    for (int i = 1; i <= table.NS; ++i) {
        table.sdxkey[i] = static_cast<std::int16_t>(keys[i - 1]);
        table.seq[i] = static_cast<std::int16_t>(i);
    }
    table.curseq = 2;  // as the report sets it before sorting
}

std::vector<int> sequence(const SurnameTable& table) {
    return {table.seq.begin() + 1, table.seq.begin() + 1 + table.NS};
}

TEST(SoundexSort, GivesTheOrderOfItsGapPasses) {
    struct Case {
        std::vector<int> keys;
        std::vector<int> seq;
    };
    // The lists pin the exact passes, not just a sorted result. In the last case the keys come out
    // as 1000, 2000, 2000, 2000, 3000, 3000, with entry 4 ahead of entry 2, so equal keys cannot
    // be relied on to keep table order.
    const Case cases[] = {
        {{19530}, {1}},
        {{19530, 2650}, {2, 1}},
        {{3000, 2000, 1000}, {3, 2, 1}},  // the gap 3 compares nothing
        {{1000, 2000, 2000, 3000}, {1, 2, 3, 4}},
        {{500, 300, 300}, {2, 3, 1}},  // equal keys keep their order here
        // ... but not here: the two entries with 3000 come out reversed.
        {{2000, 3000, 1000, 3000, 2000, 2000}, {3, 1, 5, 6, 4, 2}},
    };
    for (const auto& c : cases) {
        TestProgram tp;
        filltable(tp.prog.table, c.keys);
        soundexsort(tp.prog);
        EXPECT_EQ(sequence(tp.prog.table), c.seq) << ::testing::PrintToString(c.keys);
        EXPECT_EQ(tp.prog.form.exitkey, 0);
        EXPECT_EQ(tp.prog.table.curseq, 2);
        EXPECT_EQ(tp.statusline().substr(29, 21), "Sorting Soundex Codes");
    }
}

TEST(SoundexSort, OrdersARandomTableByKey) {
    std::mt19937 random(5);
    std::uniform_int_distribution<int> letter(1, 26), digits(0, 666);
    std::vector<int> keys(1500);
    // The largest key possible is 26 * 1000 + 666 = 26666, which still fits the table's 16 bits.
    for (int& k : keys) k = letter(random) * 1000 + digits(random);

    TestProgram tp;
    filltable(tp.prog.table, keys);
    soundexsort(tp.prog);
    const auto& table = tp.prog.table;
    std::vector<int> seq = sequence(table);
    for (std::size_t k = 0; k + 1 < seq.size(); ++k) {
        ASSERT_LE(table.sdxkey[seq[k]], table.sdxkey[seq[k + 1]]) << "position " << k + 1;
    }
    // Ordered keys alone would not reveal a lost or doubled entry, so the sequence must also hold
    // exactly 1 to 1500.
    std::sort(seq.begin(), seq.end());
    for (std::size_t k = 0; k < seq.size(); ++k) ASSERT_EQ(seq[k], static_cast<int>(k + 1));
}

TEST(SoundexSort, AKeyShowsTheProgressAndTheSortGoesOn) {
    // Keys 500, 300, 300 make three polls: two comparisons along the chain
    // and one while entry 3 moves down it.
    TestProgram tp;
    filltable(tp.prog.table, {500, 300, 300});
    tp.typekeys({"x"});
    soundexsort(tp.prog);
    EXPECT_EQ(tp.statusline(),
              std::string(26, ' ') + "NS= 3,D= 1,IX= 1,JX= 1" + std::string(30, ' '));
    // The key was read at the first poll; the two later polls found none, and the exit key ends as
    // 0.
    EXPECT_EQ(tp.prog.form.exitkey, 0);
    EXPECT_EQ(sequence(tp.prog.table), (std::vector<int>{2, 3, 1}));

    TestProgram last;
    filltable(last.prog.table, {500, 300, 300});
    last.typekeys({"idle:2", "x"});
    soundexsort(last.prog);
    EXPECT_EQ(last.statusline().substr(26, 28), "NS= 3,D= 1,IX= 1,JX= 2,KX= 1");
    EXPECT_EQ(last.prog.form.exitkey, 'x');  // read at the very last poll
    EXPECT_EQ(sequence(last.prog.table), (std::vector<int>{2, 3, 1}));
}

TEST(SoundexSort, EscRestoresTableOrder) {
    std::vector<int> keys;
    // Keys fall from 4000 to 100, so table order is the reverse of sorted order and a half-sorted
    // sequence would fail the check below.
    for (int k = 40; k > 0; --k) keys.push_back(k * 100);
    TestProgram tp;
    filltable(tp.prog.table, keys);
    tp.typekeys({"idle:30", "Esc", "x"});
    soundexsort(tp.prog);
    const auto& table = tp.prog.table;
    EXPECT_EQ(tp.prog.form.exitkey, 27);
    EXPECT_EQ(table.curseq, 1);
    for (int k = 1; k <= table.NS; ++k) EXPECT_EQ(table.seq[k], k);
    EXPECT_EQ(tp.keyboard.pending(), 1u);  // the sort stopped at the Esc
    EXPECT_EQ(tp.statusline().substr(26, 3), "NS=");
}

}  // namespace
}  // namespace ttafel::surnames
