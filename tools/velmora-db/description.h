#pragma once
// The readable text description of a database that `velmora-db create` reads.
//
//   # a comment; blank lines are ignored
//   stamp VELDB1                        the six-byte database stamp
//   files name=DEMO.NAM misc=DEMO.MSC index=DEMO.IDX select=DEMO.SEL rel=DEMO.REL setup=PRINTER.TBL
//   index married                       or "index plain" (the default)
//   sortkeys 1 2                        INDEX sort-key field codes: 1 surname, 2 given names, 3 year
//   indiv SMITH | John | M | 1850 | Boston | ail=2 dil=1 keep
//   marriage 3 4                        individuals 3 and 4 (numbered in order of the indiv lines)
//   select 1 2 5-9                      the select work file marks these individuals
//   selectbyte 7 255                    a raw selection byte
//   selectextra 2                       further select header records
//   list 1 2 3                          one relative work file list per line, from list 0
//   relblock 8                          entries per block of a relative list
//   setup 1 printer=0 width=80 length=66 "\x1b@" "\x1bE" "" "" ""
//
// indiv columns: surname, given names, sex (F female), birth year (empty or 0
// unknown), birth place (empty none), flags: ail=0-3 dil=0-3 keep (keep own
// surname) or intflags=0-255. Only the surname is required. Texts are UTF-8 and
// are stored in code page 437; in quoted texts \xNN gives any byte.
// Files are written only for the parts described: no select line, no select
// work file; no list line, no relative work file; no setup line, no table.
#include <optional>
#include <string>
#include <string_view>

#include "gedcom/database_model.h"

namespace ttafel::dbtool {

struct DescriptionError {
    int line = 0;  // 1-based; 0 for the description as a whole
    std::string message;
};

std::optional<gedcom::DatabaseModel> parsedescription(std::string_view text, DescriptionError& error);

// Code page 437 bytes of UTF-8 text; nullopt if a character has no code page 437 byte.
std::optional<std::string> utf8tocp437(std::string_view text);
// UTF-8 text of code page 437 bytes.
std::string cp437toutf8(std::string_view bytes);

}  // namespace ttafel::dbtool
