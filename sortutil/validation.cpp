// Parameter validation of the QXSORT1 fields.
// (Not built yet.)
#include "pvltrix.h"

namespace sortutil {

void Pvltrix::validate_parameters() {}
void Pvltrix::test_dataset() {}

}  // namespace sortutil
