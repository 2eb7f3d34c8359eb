// The engine texts, the engine run and its results.
// (Not built yet.)
#include "pvltrix.h"

namespace sortutil {

void Pvltrix::rewrite_field_types() {}
void Pvltrix::run_engine() {}
void Pvltrix::cancel_modules() {}

}  // namespace sortutil
