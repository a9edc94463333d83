%ORIENTED_ENERGY  Oriented filter energies of one image, in single precision, in place.
%   ORIENTED_ENERGY(X, Y, H, O, NS, PADDED, KERNELSREAL, KERNELSIMAG,
%   ENERGYMAPS) writes map o of ENERGYMAPS with the sum over the scales
%   k = 1 .. NS of |conv2(PADDED, kernel(o, k), 'valid')|^2 over the X x Y
%   image, what FILTER_ENERGY_PADDED(PADDED, BANK, X, Y, 'single') returns,
%   up to single-precision rounding (see below). Nothing is returned.
%
%   The padded image and the kernels are rounded to single; each complex
%   response is formed in single precision, squared as a*a + b*b of its
%   real and imaginary parts, and the squares of the scales are added in
%   scale order. The convolutions run as FFTs (FFTW, single precision) of
%   overlapping tiles of at most 256 x 256 points (longer for H > 127), one
%   complex inverse transform per kernel, with the plans and the kernels'
%   spectra made once per tile size and kept between calls, or, for H <= 1
%   where that is quicker, as direct sums over the taps; either way the maps
%   hold the same bits at every thread count (KERNELS_THREADS).
%
%   Arguments (numeric scalars may be of any numeric class or logical;
%   integer ones are rounded half up as floor(v + 0.5) and must fit 32 bits):
%     X, Y         extentX, extentY >= 0: the image's rows and columns. X or
%                  Y of 0 makes the call do nothing.
%     H            halfWidth, 0 <= H <= 1024: kernels of (2H+1) x (2H+1)
%                  taps.
%     O            orientationCount, O >= 1: maps to write.
%     NS           scaleCount, NS >= 1: kernels per orientation.
%     PADDED       real double array of at least (X+2H)*(Y+2H) elements,
%                  read as the (X+2H) x (Y+2H) column-major image with its
%                  border: the image at rows H+1 .. H+X and columns
%                  H+1 .. H+Y. Only the element count matters, not the
%                  shape; elements past (X+2H)*(Y+2H) are not read.
%     KERNELSREAL  real double array of at least (2H+1)^2*O*NS elements:
%                  the real parts of the kernels, kernel (o, k) as a
%                  (2H+1) x (2H+1) column-major block at block o + O*(k-1),
%                  as real(cat(3, BANK.kernels{:})) lays them out.
%     KERNELSIMAG  the imaginary parts, laid out alike.
%     ENERGYMAPS   cell array of at least O cells: real single matrices of
%                  at least X*Y elements, map o in cell o. WRITTEN IN PLACE:
%                  the first X*Y elements (column-major, x fastest) get the
%                  energies; elements beyond are left alone.
%
%   Accuracy: the FFTs' rounding is spread over a whole tile, so the error
%   of a map is bounded relative to its largest energy: within
%   8 eps(single) (log2(N1 N2) + 2) of it for N1 x N2 tiles (about 1.5e-5
%   of the largest energy; 1e-7 to 1e-6 is typical), also where a bright
%   spot lies on a dark field.
%
%   A NaN or Inf in PADDED spreads through the transforms: every output of
%   the tiles that read it becomes NaN (FILTER_ENERGY_PADDED's own FFTs do
%   the same over their larger tiles).
%
%   In-place output. ENERGYMAPS is written through its data, and every
%   variable that shares that data sees the change (after B = A, writing B
%   also changes A). Every map must own its data: allocate each one
%   separately, as ALLOC_MAP_GRID does; maps that share data are rejected.
%
%   Errors (identifier oriented_energy:<reason>), raised before anything is
%   written:
%     notEnoughInputs  fewer than 9 arguments (extra ones are ignored)
%     tooManyOutputs   an output was requested; there is none
%     notScalar        X, Y, H, O or NS is not a real numeric scalar
%     outOfRange       X or Y below 0, H outside 0 .. 1024, O or NS below 1,
%                      or a count that is not finite or does not fit 32 bits
%     wrongClass       PADDED or a kernel array is not real double,
%                      ENERGYMAPS is not a cell array, or a map is not real
%                      single
%     tooSmall         too few elements in PADDED or a kernel array, too
%                      few cells, or a map of fewer than X*Y elements
%     missingCell      a cell that must hold a map holds none or is empty
%     sharedData       two maps share their data
%     notWritable      a map is one that Octave keeps in a compact form and
%                      hands over only as a copy: allocate it with zeros or
%                      alloc_map_grid
%     outOfMemory      the memory for the transforms' plans, the kernels'
%                      spectra or the call's scratch cannot be had
%
%   The plug-in is built where FFTW's single-precision library is found
%   (Debian: libfftw3-dev), and not in Windows builds; FILTER_ENERGY_PADDED
%   uses it when it is there and its own FFT code otherwise.
%
%   Example:
%     bank = filter_bank(8, 6);
%     image = rand(60, 80); h = bank.h;
%     padded = zeros(60 + 2*h, 80 + 2*h); padded(h+1:h+60, h+1:h+80) = image;
%     K = cat(3, bank.kernels{:});
%     E = alloc_map_grid(60, 80, 8);
%     oriented_energy(60, 80, h, 8, 1, padded, real(K), imag(K), E);
%
%   See also FILTER_ENERGY_PADDED, FILTER_ENERGY, FILTER_BANK, ALLOC_MAP_GRID.
error('oriented_energy:notBuilt', ...
      'oriented_energy is a compiled plug-in and is not built for this system: run build_mex (or the CMake build) with FFTW (libfftw3-dev) installed, and add its output folder to the path.');

## The tests run where the plug-in is built (it links FFTW); elsewhere this
## file stands in for it and raises oriented_energy:notBuilt.
%!testif ; exist ("oriented_energy") == 3
%! ## One tap of weight 1 + 2i: the energy is 5 v^2 of each pixel, rounded to single.
%! P = [1 2; -3 0.5];
%! E = alloc_map_grid (2, 2, 1);
%! oriented_energy (2, 2, 0, 1, 1, P, 1, 2, E);
%! assert (E{1}, single (5 * P .^ 2), 2 * eps ('single') * 45);
%!testif ; exist ("oriented_energy") == 3
%! ## Two orientations of two scales against conv2 in double.
%! randn ('state', 1);
%! h = 2; K = complex (randn (5, 5, 4), randn (5, 5, 4));
%! P = randn (9 + 2*h, 7 + 2*h);
%! E = alloc_map_grid (9, 7, 2);
%! oriented_energy (9, 7, h, 2, 2, P, real (K), imag (K), E);
%! for o = 1:2
%!   want = abs (conv2 (P, K(:, :, o), 'valid')) .^ 2 + abs (conv2 (P, K(:, :, o + 2), 'valid')) .^ 2;
%!   assert (double (E{o}), want, 1e-5 * max (want(:)));
%! end
%!testif ; exist ("oriented_energy") == 3
%! ## Bad calls and the reason each raises.
%! bad = {{2, 2, -1, 1, 1, zeros(2), 1, 1, {zeros(2, 'single')}}, 'outOfRange';
%!        {3, 3, 1, 1, 1, zeros(4), ones(9, 1), ones(9, 1), {zeros(3, 'single')}}, 'tooSmall';
%!        {2, 2, 0, 1, 1, zeros(2), 1, 1, {zeros(2)}}, 'wrongClass'};
%! for c = 1:rows (bad)
%!   id = '';
%!   try
%!     oriented_energy (bad{c, 1}{:});
%!   catch err
%!     id = err.identifier;
%!   end_try_catch
%!   assert (id, ['oriented_energy:' bad{c, 2}]);
%! end
