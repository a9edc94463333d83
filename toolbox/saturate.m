%SATURATE  Saturating transform of single response maps, in place.
%   SATURATE(N, EXTENTSX, EXTENTSY, O, S, RESPONSEMAPS) replaces every value
%   v of the maps of N images x O orientations by S*tanh(v/S), computed in
%   double precision in exactly this order:
%     t = (v*-2)/S;  e = exp(t);  q = 2/(e + 1);  result = (q - 1)*S
%   from v widened to double, and rounded once to single when it is stored.
%   The curve is odd, linear near 0 and saturates at +-S. Nothing is
%   returned.
%
%   Arguments (numeric scalars may be of any numeric class or logical;
%   integer ones, and the extents read from vectors, are rounded half up as
%   floor(v + 0.5) in double, so 2.5 becomes 3, -2.5 becomes -2, and
%   0.49999999999999994, the largest double below 0.5, becomes 1 because
%   v + 0.5 rounds to 1; they must fit 32 bits):
%     N             imageCount, N >= 0: rows of the grid.
%     EXTENTSX      double vector of at least N entries: extent X (rows) of
%                   the maps of image i.
%     EXTENTSY      double vector of at least N entries: extent Y (columns).
%                   An image whose rounded X or Y is 0 or below is skipped
%                   (its cells are not read); the others are still
%                   transformed.
%     O             orientationCount, O >= 0: columns of the grid. N or O
%                   of 0 makes the call do nothing.
%     S             saturationLevel: a real number above 0, not rounded.
%                   S = Inf is accepted and turns every value into NaN.
%     RESPONSEMAPS  cell array of at least N*O cells, cell i + N*(o-1) for
%                   image i and orientation o (an N x O cell array): real
%                   single matrices of at least X_i*Y_i elements. WRITTEN IN
%                   PLACE.
%
%   A map is its first X_i*Y_i elements in column-major order (x fastest),
%   so only the element count matters, not the shape; elements beyond
%   X_i*Y_i are left alone. 0 and -0 both become +0; +Inf becomes S, -Inf
%   becomes -S, and values large enough to overflow exp become -S or S; NaN
%   stays NaN. The transform is not idempotent: calling SATURATE twice on the
%   same maps applies it twice.
%
%   In-place output. RESPONSEMAPS is written through its data, and every
%   variable that shares that data sees the change (after B = A, writing B
%   also changes A). Every map must own its data: allocate each one
%   separately, as ALLOC_MAP_GRID does. A grid made with REPMAT or by copying
%   one variable into several cells shares one array among its cells (it
%   would be transformed twice) and is rejected.
%
%   Errors (identifier saturate:<reason>), raised before anything is written:
%     notEnoughInputs  fewer than 6 arguments (extra ones are ignored)
%     tooManyOutputs   an output was requested; there is none
%     notScalar        N, O or S is not a real numeric scalar
%     outOfRange       N or O below 0, S not above 0 (or NaN), or a count or
%                      extent that is not finite or does not fit 32 bits
%     wrongClass       an extent vector is not double, RESPONSEMAPS is not a
%                      cell array, or a map is not real single
%     tooSmall         too few extents, cells or map elements
%     missingCell      a cell that must hold a map holds none or is empty
%                      ([])
%     sharedData       two maps that are transformed share their data
%     notWritable      an array written in place is one that Octave keeps in
%                      a compact form (a range such as 1:n, eye(n), a
%                      permutation matrix, a find result) and hands over
%                      only as a copy: make it full first (x = full(x)) or
%                      allocate it with zeros, ones or alloc_map_grid
%     outOfMemory      the host cannot give the scratch memory the call
%                      needs (raised while the call runs)
%
%   Example:
%     X = [40 30]; Y = [50 20]; O = 8;
%     R = alloc_map_grid(X, Y, O);
%     for k = 1:numel(R), R{k}(:) = 4 * randn(size(R{k}), 'single'); end
%     saturate(2, X, Y, O, 6, R);
%
%   See also BIN_TALLY, ALLOC_MAP_GRID, PEAK_POOL.
error('saturate:notBuilt', ...
      'saturate is a compiled plug-in and is not built for this system: run build_mex (or the CMake build) and add its output folder to the path.');

%!test
%! ## s*tanh(v/s) as t = (v*-2)/s, e = exp(t), q = 2/(e+1), (q-1)*s, in double,
%! ## rounded once to single; +-Inf saturate to +-s, -0 becomes +0, NaN stays NaN.
%! R = alloc_map_grid (2, 3, 1);
%! R{1}(:) = single ([0 -0 Inf -Inf 1.5 NaN]);
%! saturate (1, 2, 3, 1, 2, R);
%! t = (1.5 * -2) / 2;
%! e = exp (t);
%! q = 2 / (e + 1);
%! want = single ([0 0 2 -2 (q - 1)*2 NaN]);
%! assert (R{1}, reshape (want, 2, 3));
%! assert (1 ./ R{1}(2), single (Inf));
%!test
%! ## An image with extent 0 is skipped; the other image is still transformed.
%! R = alloc_map_grid ([0 1], [4 1], 2);
%! R{2, 1}(1) = 1e30; R{2, 2}(1) = -1e30;
%! saturate (2, [0 1], [4 1], 2, 3, R);
%! assert ([R{2, 1} R{2, 2}], single ([3 -3]));
%!error id=saturate:outOfRange saturate (1, 2, 3, 1, 0, alloc_map_grid (2, 3, 1))
%!error id=saturate:wrongClass saturate (1, 2, 3, 1, 2, {zeros(2, 3)})
