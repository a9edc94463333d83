%BIN_TALLY  Saturate double response maps and add them to a density histogram.
%   BIN_TALLY(N, O, RESPONSEMAPS, MARGIN, X, Y, W, B, BINS, S) first replaces
%   every value of the N x O grid of X x Y maps by its saturating transform
%   with level S, in double precision (the same transform as SATURATE:
%   t = (v*-2)/S; e = exp(t); q = 2/(e + 1); (q - 1)*S), over the whole map.
%   Then it tallies the inner region of every map, x = MARGIN+1 .. X-MARGIN-1
%   and y = MARGIN+1 .. Y-MARGIN-1 (MARGIN positions left out at the low
%   ends, MARGIN+1 at the high ends): a saturated value v adds 1 to bin
%   floor(v/W) (1-based: BINS(floor(v/W) + 1)). Finally every one of the
%   first B bins is divided by (count*W), count being the number of values
%   this call tallied. Nothing is returned.
%
%   Starting from zeros, the bins become a density: they sum to 1/W. Bins
%   that already hold values keep them as counts: they are added to, and the
%   whole vector is then divided by this call's (count*W) alone.
%
%   Arguments (numeric scalars may be of any numeric class or logical;
%   integer ones, and the extents read from vectors, are rounded half up as
%   floor(v + 0.5) in double, so 2.5 becomes 3, -2.5 becomes -2, and
%   0.49999999999999994, the largest double below 0.5, becomes 1 because
%   v + 0.5 rounds to 1; they must fit 32 bits):
%     N             imageCount, N >= 0: rows of the grid.
%     O             orientationCount, O >= 0: columns of the grid.
%     RESPONSEMAPS  cell array of at least N*O cells, cell i + N*(o-1) for
%                   image i and orientation o: real double matrices of at
%                   least X*Y elements (when X and Y are 1 or more).
%                   WRITTEN IN PLACE (left saturated).
%     MARGIN        margin, MARGIN >= 0.
%     X, Y          extentX, extentY of every map; any value is accepted.
%     W             binWidth: a real number above 0, not rounded.
%     B             binCount, B >= 1.
%     BINS          real double vector of at least B entries. WRITTEN IN
%                   PLACE; entries beyond B are left alone.
%     S             saturationLevel: a real number above 0, not rounded.
%
%   Which bin a value takes: values at or beyond (B-1)*W, and NaN, go to the
%   last bin; 0 goes to the first; a value on a bin edge k*W goes to bin k+1
%   (1-based, up to the rounding of v/W). Negative saturated values (from
%   negative responses) go to the first bin, as values beyond the last edge
%   go to the last: they are counted, never dropped, and never index outside
%   BINS.
%
%   Nothing to tally (X <= 2*MARGIN+1, Y <= 2*MARGIN+1, or N or O of 0) is
%   valid: count is 0, the division is by zero, and every zero bin becomes
%   NaN and every other bin +-Inf. The maps are saturated over their whole
%   extent even then; calling BIN_TALLY twice saturates them twice. With
%   MARGIN = 0 the positions x = X and y = Y are never tallied. The count is
%   kept in 64 bits, so any number of values is counted exactly.
%
%   In-place output. RESPONSEMAPS and BINS are written through their data,
%   and every variable that shares that data sees the change (after B = A,
%   writing B also changes A). Every map and the bins must own their data:
%   allocate the grid with ALLOC_MAP_GRID(X*ones(1, N), Y*ones(1, N), O,
%   'double') and the bins with zeros(B, 1). A grid made with REPMAT or by
%   copying one variable into several cells is rejected.
%
%   Errors (identifier bin_tally:<reason>), raised before anything is
%   written:
%     notEnoughInputs  fewer than 10 arguments (extra ones are ignored)
%     tooManyOutputs   an output was requested; there is none
%     notScalar        a count, extent, width or level is not a real numeric
%                      scalar
%     outOfRange       N, O or MARGIN below 0, B below 1, W or S not above 0
%                      (or NaN), or a count or extent that is not finite or
%                      does not fit 32 bits
%     wrongClass       RESPONSEMAPS is not a cell array, a map is not real
%                      double, or BINS is not real double
%     tooSmall         too few cells, map elements or bins
%     missingCell      a cell that must hold a map holds none or is empty
%                      ([])
%     sharedData       two maps share their data, or BINS shares its data
%                      with a map
%     notWritable      an array written in place is one that Octave keeps in
%                      a compact form (a range such as 1:n, eye(n), a
%                      permutation matrix, a find result) and hands over
%                      only as a copy: make it full first (x = full(x)) or
%                      allocate it with zeros, ones or alloc_map_grid
%     outOfMemory      the host cannot give the scratch memory the call
%                      needs (raised while the call runs)
%
%   Example:
%     N = 3; O = 4; X = 60; Y = 50; B = 20;
%     R = alloc_map_grid(X*ones(1, N), Y*ones(1, N), O, 'double');
%     for k = 1:numel(R), R{k}(:) = abs(randn(X*Y, 1)); end
%     bins = zeros(B, 1);
%     bin_tally(N, O, R, 2, X, Y, 0.1, B, bins, 2);
%
%   See also SATURATE, ALLOC_MAP_GRID.
error('bin_tally:notBuilt', ...
      'bin_tally is a compiled plug-in and is not built for this system: run build_mex (or the CMake build) and add its output folder to the path.');

%!test
%! ## One 3 x 3 map, margin 0: positions x, y = 1..2 are tallied. Saturated
%! ## at level 4, a huge value becomes 4 (last bin of 3 of width 1), a huge
%! ## negative one -4 (first bin), zeros stay in the first bin; the bins are
%! ## divided by count*W = 4. The whole map is saturated.
%! R = alloc_map_grid (3, 3, 1, "double");
%! R{1}([2 4 9]) = [1e300 -1e300 1e300];
%! bins = zeros (3, 1);
%! bin_tally (1, 1, R, 0, 3, 3, 1, 3, bins, 4);
%! assert (bins, [0.75; 0; 0.25]);
%! want = zeros (3, 3); want([2 4 9]) = [4 -4 4];
%! assert (R{1}, want);
%!test
%! ## Nothing to tally: the bins are divided by zero.
%! R = alloc_map_grid (1, 1, 1, "double");
%! bins = zeros (2, 1); bins(2) = 1;
%! bin_tally (1, 1, R, 0, 1, 1, 1, 2, bins, 4);
%! assert (isnan (bins(1)) && bins(2) == Inf);
%!error id=bin_tally:outOfRange bin_tally (1, 1, alloc_map_grid (3, 3, 1, "double"), 0, 3, 3, 0, 3, zeros (3, 1), 4)
%!error id=bin_tally:notEnoughInputs bin_tally (1, 1, alloc_map_grid (3, 3, 1, "double"), 0, 3, 3, 1, 3, zeros (3, 1))
