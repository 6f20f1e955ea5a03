/*
 * Finds the NAME record whose surname groups an individual, falling back to the individual's own
 * whenever a step towards the spouse fails.
 */
#include "surnames/group_surname.h"

#include "database/database_state.h"

namespace ttafel::surnames {

database::NameView groupingrecord(database::DatabaseFiles& db, int n, database::NameView rec) {
    if (rec.marrptr() == 0 || !db.marriedidx || !rec.female() || rec.keepownsurname()) return rec;
    const auto marriage = database::viewmisc(db, rec.marrptr());
    if (!marriage) return rec;
    const int spouse = marriage->spouseof(n);
    // A spouse number of 0 or less names no record, so her own stands.
    if (spouse <= 0) return rec;
    const auto spouserec = database::viewindividual(db, spouse);
    return spouserec ? *spouserec : rec;
}

std::string groupsurname(database::DatabaseFiles& db, int n, database::NameView rec) {
    return groupingrecord(db, n, rec).surname();
}

}  // namespace ttafel::surnames
