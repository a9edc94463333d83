#pragma once
// The entry adapter shared by equalize_f32 and equalize_f64:
//   equalize_<kind>(extentX, extentY, mapCount, margin, halfWindowX,
//                   halfWindowY, maps, floorFraction)
// Both take the same arguments; they differ only in the class of the maps
// (single or double), which is the working type T of the kernel.
#include <cstdint>

#include "equalize/equalize_local_energy.h"
#include "host/intake.h"

namespace equalize_adapter {

enum { IN_X, IN_Y, IN_M, IN_MARGIN, IN_HX, IN_HY, IN_MAPS, IN_F };

// The argument table of both, with the class of the maps.
template <class T>
struct Table {
    using Record = EqualizeCall<T>;
    static constexpr ArrayKind kKind = sizeof(T) == 4 ? ArrayKind::Single : ArrayKind::Double;
    static constexpr Argument kArguments[] = {
        arg::integer("extentX", 1, arg::kMax, RECORD_FIELD(extentX)),
        arg::integer("extentY", 1, arg::kMax, RECORD_FIELD(extentY)),
        arg::integer("mapCount", 0, arg::kMax, RECORD_FIELD(mapCount)),
        // A margin below 1 would let the window sums read before the table.
        arg::integer("margin", 1, arg::kMax, RECORD_FIELD(margin)),
        arg::integer("halfWindowX", 0, arg::kMax, RECORD_FIELD(halfWindowX)),
        arg::integer("halfWindowY", 0, arg::kMax, RECORD_FIELD(halfWindowY)),
        arg::cells("maps", kKind, arg::kWritten),
        arg::real("floorFraction", RECORD_FIELD(floorFraction)),  // any real value
    };
};

// Checks the arguments, gathers the map pointer list and runs the kernel in
// the working type T.
template <class T>
void run(const ArgumentTable& table, int nlhs, int nrhs, const mxArray* prhs[]) {
    // Check the arguments.
    EqualizeCall<T> call = {};
    Intake in = beginIntake(table, nlhs, nrhs, prhs, &call);
    const CellNeed need = everyCell(static_cast<int64_t>(call.extentX) * call.extentY);
    call.maps = {gatherGrid<T>(in, IN_MAPS, call.mapCount, 1, call.mapCount, need), call.mapCount};
    checkSharing(in);

    // Do the job.
    call.energyTable = call.summedAreaTable = call.localMeanTable = nullptr;
    equalizeLocalEnergy(call);
}

}  // namespace equalize_adapter
