// The entry of oriented_energy: picks the way of convolving for the call's
// sizes and runs it.
#include "filter/oriented_energy.h"

#include "filter/energy_direct.h"
#include "filter/energy_fourier.h"

EnergyMethod chosenEnergyMethod(const OrientedEnergyCall& call) {
    (void)call;
    return EnergyMethod::Fourier;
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
