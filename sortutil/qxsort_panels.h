// The sort utility's three panels, built into the program's data: the
// parameter panel QXSORT1 and the help pages QXSORT2 and QXSORT4, each a
// control block, a text definition and a field table in PNXSIO's layouts.
#pragma once

#include "program_state.h"

namespace sortutil {

PanelSet make_qxsort1();
PanelSet make_qxsort2();
PanelSet make_qxsort4();

}  // namespace sortutil
