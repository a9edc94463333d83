// Small valid calls of window_statistics, argument by argument as its table
// (plugins/window_statistics.cpp) declares them: both maps, the spread
// alone with no example, a window larger than the image, and an empty image.
#include "fuzz/seed_maker.h"

namespace fuzzseeds {

std::vector<Args> seedCalls(Workspace& ws) {
    Maker m(ws);
    return {
        {m.d(6), m.d(5), m.d(3), m.d(2), m.d(2), m.d(1), m.d(1), m.d(1), m.values(30, mxDOUBLE_CLASS),
         m.values(6, mxDOUBLE_CLASS), m.zeros(30), m.zeros(30)},
        {m.d(4), m.d(7), m.d(2), m.d(3), m.d(1), m.d(3), m.d(0), m.d(1), m.values(28, mxDOUBLE_CLASS), m.zeros(0),
         m.zeros(0), m.zeros(28)},
        {m.d(3), m.d(3), m.d(4), m.d(1), m.d(4), m.d(1), m.d(1), m.d(0), m.values(9, mxDOUBLE_CLASS),
         m.values(4, mxDOUBLE_CLASS), m.zeros(9), m.zeros(0)},
        {m.d(0), m.d(3), m.d(2), m.d(2), m.d(1), m.d(1), m.d(1), m.d(1), m.zeros(0), m.values(4, mxDOUBLE_CLASS),
         m.zeros(0), m.zeros(0)},
    };
}

}  // namespace fuzzseeds
