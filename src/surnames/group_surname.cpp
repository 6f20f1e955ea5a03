#include "surnames/group_surname.h"

#include "database/database_state.h"
#include "surnames/names.h"

namespace ttafel::surnames {

database::NameRecord groupingrecord(const Names& names, int n, const database::NameRecord& rec) {
    const auto& db = names.db;
    if (rec.marrptr() == 0 || !db.marriedidx || !rec.female() || rec.keepownsurname()) return rec;
    const auto marriage = database::readmisc(db, rec.marrptr());
    if (!marriage) return rec;
    const int spouse = marriage->spouseof(n);
    if (spouse <= 0) return rec;
    const auto spouserec = database::readindividual(db, spouse);
    return spouserec ? *spouserec : rec;
}

std::string groupsurname(const Names& names, int n, const database::NameRecord& rec) {
    return groupingrecord(names, n, rec).surname();
}

}  // namespace ttafel::surnames
