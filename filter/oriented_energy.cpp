// The entry of oriented_energy: picks the way of convolving for the call's
// sizes and runs it.
#include "filter/oriented_energy.h"

#include "filter/energy_direct.h"
#include "filter/energy_fourier.h"

// The direct sums cost (2h+1)^2 products per output and orientation, the
// tiles' transforms about the same for every h. Measured on the levels of a
// 512 x 512 pyramid (O = 8, bench/filter_methods.cpp), direct over Fourier
// on one thread and on eight: 0.33 and 0.47 at h = 0, 0.78 and 1.23 at
// h = 1, 1.63 and 2.26 at h = 2, 3.1 and 4.4 at h = 3. So kernels up to
// 3 x 3 go direct.
EnergyMethod chosenEnergyMethod(const OrientedEnergyCall& call) {
    return call.halfWidth <= 1 ? EnergyMethod::Direct : EnergyMethod::Fourier;
}

bool orientedEnergy(const OrientedEnergyCall& call, EnergyMethod method) {
    if (call.extentX < 1 || call.extentY < 1) return true;  // no outputs
    if (method == EnergyMethod::Chosen) method = chosenEnergyMethod(call);
    if (method == EnergyMethod::Direct) {
        directEnergy(call);
        return true;
    }
    return fourierEnergy(call);
}
