#pragma once
// Oriented filter energies of one image for a bank of complex filters, in
// single precision: map o is the sum over the bank's scales k of
// |conv2(padded, kernel(o, k), 'valid')|^2 over the X x Y image, the image
// sitting at rows h .. h+X-1 and columns h .. h+Y-1 of the padded array with
// its border around it. The padded image and the kernels are rounded to
// single before they are used; each response is formed in single precision
// and squared, and the squares of the scales are added in scale order.
#include <cstdint>

struct OrientedEnergyCall {
    int32_t extentX;           // X >= 0: rows of the image and of each map
    int32_t extentY;           // Y >= 0: columns
    int32_t halfWidth;         // h >= 0: kernels of (2h+1) x (2h+1) taps
    int32_t orientationCount;  // O >= 1
    int32_t scaleCount;        // ns >= 1
    const double* padded;      // column-major, at least (X + 2h) x (Y + 2h); what lies past row X + 2h or
                               // column Y + 2h is never read
    int64_t paddedRows;        // its leading dimension, >= X + 2h
    const double* kernelsReal;  // the real parts: kernel (o, k) column-major at element (o + O k) (2h+1)^2
    const double* kernelsImag;  // the imaginary parts, laid out alike
    float* const* energyMaps;   // O maps of X * Y values, column-major; map o is written
};

// How the convolutions are done. Both give the energies up to single
// rounding; for a given call either gives the same bits at every thread
// count.
enum class EnergyMethod {
    Chosen,   // the quicker of the two for the call's sizes (chosenEnergyMethod)
    Fourier,  // FFTs of overlapping tiles (filter/energy_fourier.h)
    Direct,   // the sums over the taps (filter/energy_direct.h)
};

EnergyMethod chosenEnergyMethod(const OrientedEnergyCall& call);

// Writes the O maps. False when memory for the transforms' plans or the
// kernels' spectra (kept between calls) could not be had: nothing is written
// then. Per-call scratch comes from core/scratch.h.
bool orientedEnergy(const OrientedEnergyCall& call, EnergyMethod method = EnergyMethod::Chosen);
