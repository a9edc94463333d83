%LARGEST_LOCAL_MEANS  The largest local mean filter energy of each of many images, in place.
%   LARGEST_LOCAL_MEANS(O, H, NS, KR, KI, MARGIN, W, N, PADDEDROWS,
%   PADDEDCOLUMNS, PADDEDIMAGES, LARGESTMEANS) filters each of N images
%   and writes LARGESTMEANS(i), the largest local mean energy of image i
%   before any equalization, in double. Nothing is returned. Image i is
%   given as PADDEDIMAGES{i}, its (m + 2H) x (n + 2H) padded image (m =
%   PADDEDROWS(i) - 2H, n = PADDEDCOLUMNS(i) - 2H), and its value is that
%   of
%     1. the filter energies, single: ORIENTED_ENERGY(m, n, H, O, NS,
%        PADDEDIMAGES{i}, KR, KI, R) (the same method and bits);
%     2. their local means over windows of (2W+1) x (2W+1) pixels: the
%        maps summed in order into doubles, running sums down each column
%        and then along each row, each window's sum from four of them and
%        divided by (2W+1)^2 O, at the positions whose window widened by
%        MARGIN lies inside the image (where EQUALIZE_F32 computes its
%        local means);
%     3. the largest of them, NaN windows passed over (NaN when all are
%        NaN; -Inf when there are no such positions).
%   These are the additions LEVEL_MAPS makes for a part of a pyramid level,
%   so the values are the same bits; LEVEL_FLOORS takes the floor of a
%   level cut into tiles from them.
%
%   Every value has the same bits at every thread count (KERNELS_THREADS):
%   one image runs with the filtering's own threads; several run together,
%   one image per thread at a time, largest first, each on the thread that
%   took it (its scratch memory taken on the calling thread beforehand; an
%   image that needs more runs again on the calling thread).
%
%   Arguments (numeric scalars may be of any numeric class or logical;
%   integer ones are rounded half up as floor(v + 0.5) and must fit 32
%   bits; integer vectors are real double arrays whose first entries are
%   read and rounded alike):
%     O              orientationCount >= 1
%     H              halfWidth, 0 .. 1024: kernels of (2H+1) x (2H+1) taps
%     NS             scaleCount >= 1
%     KR, KI         kernelsReal, kernelsImag: real double arrays of at
%                    least (2H+1)^2 O NS elements, the kernels' real and
%                    imaginary parts as ORIENTED_ENERGY reads them
%     MARGIN         margin >= 0, as EQUALIZE_F32's
%     W              halfWindow >= 0: the local means' half window along
%                    both axes
%     N              imageCount >= 0
%     PADDEDROWS     integer vector of at least N entries, each at least
%     PADDEDCOLUMNS  2H + 1: each image's padded size
%     PADDEDIMAGES   cell array of N real double arrays, cell i of at least
%                    PADDEDROWS(i) * PADDEDCOLUMNS(i) elements
%     LARGESTMEANS   real double array of at least N elements. WRITTEN IN
%                    PLACE: its first N elements get the values; elements
%                    beyond are left alone.
%
%   In-place output. LARGESTMEANS is written through its data, and every
%   variable that shares that data sees the change (after B = A, writing B
%   also changes A). Allocate it with zeros; an output that shares data
%   with an input is rejected.
%
%   Errors (identifier largest_local_means:<reason>), raised before
%   anything is written:
%     notEnoughInputs  fewer than 12 arguments (extra ones are ignored)
%     tooManyOutputs   an output was requested; there is none
%     notScalar        a count or width is not a real numeric scalar
%     outOfRange       a scalar or a vector entry outside its range or not
%                      finite, or an image with no pixel inside its border
%     wrongClass       an array or a cell not of the class above
%     tooSmall         too few elements in an array, a vector or a cell
%     missingCell      a cell array with too few cells
%     sharedData       LARGESTMEANS shares its data with an input
%     notWritable      LARGESTMEANS is one that Octave keeps in a compact
%                      form and hands over only as a copy: allocate it with
%                      zeros
%     outOfMemory      the memory for the transforms' plans or spectra, or
%                      the call's scratch, cannot be had
%
%   The plug-in is built where FFTW's single-precision library is found
%   (Debian: libfftw3-dev), and not in Windows builds; LEVEL_FLOORS uses it
%   when it is there, and LEVEL_MAPS tile by tile otherwise.
%
%   Example:
%     bank = filter_bank(8, 6); h = bank.h;
%     P = {rand(40 + 2*h, 50 + 2*h), rand(30 + 2*h, 30 + 2*h)};
%     K = cat(3, bank.kernels{:});
%     largest = zeros(1, 2);
%     largest_local_means(8, h, 1, real(K), imag(K), 1, 5, 2, ...
%                         cellfun(@rows, P), cellfun(@columns, P), P, largest);
%
%   See also LEVEL_FLOORS, ORIENTED_ENERGY, EQUALIZE_F32, SCORE_LEVELS.
error('largest_local_means:notBuilt', ...
      'largest_local_means is a compiled plug-in and is not built for this system: run build_mex (or the CMake build) with FFTW (libfftw3-dev) installed, and add its output folder to the path.');
