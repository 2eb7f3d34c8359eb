// The sort utility's panels QXSORT1, QXSORT2 and QXSORT4.
// (Not built yet.)
#include "qxsort_panels.h"

namespace sortutil {

PanelSet make_qxsort1() { return {}; }
PanelSet make_qxsort2() { return {}; }
PanelSet make_qxsort4() { return {}; }

}  // namespace sortutil
