#pragma once
// Small valid calls of equalize_f32 and equalize_f64, whose tables differ
// only in the class of the maps.
#include "fuzz/seed_maker.h"

namespace fuzzseeds {

inline std::vector<Args> equalizeSeeds(Workspace& ws, mxClassID id) {
    Maker m(ws);
    return {
        {m.d(9), m.d(8), m.d(3), m.d(1), m.d(1), m.d(2), m.grid({72, 72, 72}, 1, id, true, true), m.d(0.1)},
        {m.d(4), m.d(4), m.d(1), m.d(1), m.d(0), m.d(0), m.grid({16}, 1, id, true, true), m.d(0)},
    };
}

}  // namespace fuzzseeds
