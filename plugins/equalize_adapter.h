#pragma once
// The entry adapter shared by equalize_f32 and equalize_f64: both take the
// same arguments and differ only in the class of the maps (single or
// double), which is the working type T of the kernel.
#include "equalize/equalize_local_energy.h"
#include "host/argument_table.h"

namespace equalize_adapter {

template <class T>
struct Table {
    using C = EqualizeCall<T>;
    using A = ArgumentsOf<C>;
    static constexpr Argument<C> kArguments[] = {
        A::integer("extentX", &C::extentX, 1, A::kMax),
        A::integer("extentY", &C::extentY, 1, A::kMax),
        A::integer("mapCount", &C::mapCount, 0, A::kMax),
        // A margin below 1 would let the window sums read before the table.
        A::integer("margin", &C::margin, 1, A::kMax),
        A::integer("halfWindowX", &C::halfWindowX, 0, A::kMax),
        A::integer("halfWindowY", &C::halfWindowY, 0, A::kMax),
        A::cells("maps", &C::maps, A::grid(&C::mapCount).holding(A::countOf(&C::extentX, &C::extentY))),
        A::real("floorFraction", &C::floorFraction),  // any real value
    };

    static void run(const PluginIntake<C>&, C& call) {
        call.energyTable = call.summedAreaTable = call.localMeanTable = nullptr;
        equalizeLocalEnergy(call);
    }
};

template <class T>
constexpr Plugin<EqualizeCall<T>> equalizePlugin(const char* function) {
    return plugin(function, Table<T>::kArguments, Table<T>::run);
}

}  // namespace equalize_adapter
