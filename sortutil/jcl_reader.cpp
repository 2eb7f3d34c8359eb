// The batch JCL reader.
// (Not built yet.)
#include "pvltrix.h"

namespace sortutil {

void Pvltrix::read_jcl_step() {}
void Pvltrix::dispatch_jcl_card() {}
void Pvltrix::take_sortin_parameters() {}
void Pvltrix::take_sortout_dsn() {}
void Pvltrix::take_work_volume() {}

}  // namespace sortutil
