// The emission of the SORTCNTL translation: the SortFieldTable and the
// ConditionTable written in the engine's control language, the keys and SUM
// fields into the SortFieldText, the conditions into the ConditionText.
//
// A text has room for every list the tables can hold but for repeated SUM
// statements and long conditions; what would fall past it is not written and
// fails the validation with the engine's own message for it, "SORTCNTL FILE
// IS TO LARGE". A condition format other than CH fails it with
// "INCLUDE/OMIT SYNTAX ERROR" and a console line.
#pragma once

#include "pvltrix.h"

namespace sortutil::sortcntl {

// The SORT/MERGE fields 1..n, from a blank work text; a SUM part is written
// after them.
void emit_sort_fields(Pvltrix& p);
// The SUM part, written after the keys of the SortFieldText. It takes the
// place of an earlier SUM part: the last SUM statement counts.
void emit_sum_part(Pvltrix& p);
// The ConditionText: the prefix, then conditions 1..m.
void emit_conditions(Pvltrix& p);

}  // namespace sortutil::sortcntl
