%PEAK_POOL  Local maximum pooling of oriented response maps, in place.
%   PEAK_POOL(N, EXTENTSX, EXTENTSY, O, L, S, RESPONSEMAPS, POOLEDMAPS)
%   replaces every pooled map by the local maximum of the responses: element
%   (x, y) of the pooled map of image i and orientation o receives the largest
%   response found by moving up to L unit steps along orientation o's
%   direction and up to S orientations to either side (wrapping around).
%   Orientation o stands for the angle o*pi/O. Nothing is returned.
%
%   A step s along orientation o moves by (floor(s*cos(t) + 0.5),
%   floor(s*sin(t) + 0.5)) with t = o*3.1415926/O, rounded for each
%   orientation on its own, so mirror-image orientations do not always reach
%   mirror-image positions: with O a multiple of 3, step +1 of orientation
%   O/3 (60 degrees) reaches (1, 1) but that of orientation 2*O/3 (120
%   degrees) reaches (0, 1), not (-1, 1), and every odd step differs in the
%   same way; with O a multiple of 6 so do orientations O/6 and 5*O/6 (30
%   and 150 degrees: (1, 0) against (-1, 1)).
%
%   Arguments (numeric scalars may be of any numeric class or logical;
%   integer ones, and the extents read from vectors, are rounded half
%   up as floor(v + 0.5) in double, so 2.5 becomes 3, -2.5 becomes -2, and
%   0.49999999999999994, the largest double below 0.5, becomes 1 because
%   v + 0.5 rounds to 1):
%     N             imageCount: number of images, N >= 0.
%     EXTENTSX      double vector of at least N entries: extent X (rows) of
%                   the maps of image i.
%     EXTENTSY      double vector of at least N entries: extent Y (columns).
%                   An image whose rounded X or Y is 0 or below is skipped.
%     O             orientationCount, O >= 1.
%     L             positionShiftLimit, L >= 0: largest step along the
%                   orientation.
%     S             orientationShiftLimit, 0 <= S <= O: largest orientation
%                   shift.
%     RESPONSEMAPS  cell array of at least N*O cells, cell i + N*(o-1) for
%                   image i and orientation o (an N x O cell array): single
%                   matrices of at least X_i*Y_i elements. Read only.
%     POOLEDMAPS    cell array laid out like RESPONSEMAPS: single matrices of
%                   at least X_i*Y_i elements. WRITTEN IN PLACE.
%
%   A map is its first X*Y elements in column-major order (x fastest), so
%   only the element count matters, not the shape; elements beyond X*Y are
%   left alone. Ties between moves go to the smaller step, then the negative
%   step, then the smaller and negative orientation shift; NaN never wins.
%   Where no response in reach is a number above -1e10, the pooled value is
%   -1e10.
%
%   In-place output. POOLEDMAPS is written through its data, and every
%   variable that shares that data sees the change (after B = A, writing B
%   also changes A). Every pooled map must own its data: allocate each one
%   separately, as ALLOC_MAP_GRID does. A grid made with REPMAT or by copying
%   one variable into several cells shares one array among its cells and is
%   rejected.
%
%   Errors (identifier peak_pool:<reason>), raised before anything is written:
%     notEnoughInputs  fewer than 8 arguments (extra ones are ignored)
%     tooManyOutputs   an output was requested; there is none
%     notScalar        a count or limit is not a real numeric scalar
%     outOfRange       a count, limit or extent is outside the limits above,
%                      not finite, or does not fit 32 bits
%     wrongClass       an extent vector is not double, a grid is not a cell
%                      array, or a map is not real single
%     tooSmall         too few extents, cells or map elements
%     missingCell      a cell that must hold a map holds none or is empty
%                      ([])
%     sharedData       a pooled map shares data with a response map or with
%                      another pooled map
%     tooLarge         (2L+1)(2S+1) does not fit a table; steps beyond the
%                      largest extent of the call reach no map and are left
%                      out first, so a large L alone is never too large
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
%     for k = 1:numel(R), R{k}(:) = rand(size(R{k}), 'single'); end
%     P = alloc_map_grid(X, Y, O);
%     peak_pool(2, X, Y, O, 3, 1, R, P);
%
%   See also ALLOC_MAP_GRID, MATCH_SCORE, JOINT_PURSUIT.
error('peak_pool:notBuilt', ...
      'peak_pool is a compiled plug-in and is not built for this system: run build_mex (or the CMake build) and add its output folder to the path.');

%!test
%! ## L = S = 0 copies each response, except NaN (and anything not above
%! ## -1e10), which becomes -1e10; -0 stays -0.
%! R = alloc_map_grid (3, 2, 1);
%! R{1}(:) = single ([1 NaN -0 4 -2e10 6]);
%! P = alloc_map_grid (3, 2, 1);
%! peak_pool (1, 3, 2, 1, 0, 0, R, P);
%! assert (P{1}, reshape (single ([1 -1e10 0 4 -1e10 6]), 3, 2));
%! assert (1 ./ P{1}(3), single (-Inf));
%!test
%! ## One peak of 5 at (4, 4) in orientation 1 of 4: one step along the
%! ## diagonal reaches (3, 3) and (5, 5); a shift of 1 brings it to
%! ## orientation 0, whose steps run along x; orientation 3 is out of reach.
%! R = alloc_map_grid (7, 7, 4);
%! R{2}(4, 4) = 5;
%! P = alloc_map_grid (7, 7, 4);
%! peak_pool (1, 7, 7, 4, 1, 1, R, P);
%! diagonal = zeros (7, 7, "single"); diagonal([17 25 33]) = 5;
%! along_x = zeros (7, 7, "single"); along_x([3 4 5], 4) = 5;
%! assert (P{2}, diagonal);
%! assert (P{1}, along_x);
%! assert (P{4}, zeros (7, 7, "single"));
%!error id=peak_pool:wrongClass peak_pool (1, 3, 2, 1, 0, 0, {zeros(3, 2)}, {zeros(3, 2, "single")})
%!error id=peak_pool:notEnoughInputs peak_pool (1, 3, 2, 1, 0, 0)
