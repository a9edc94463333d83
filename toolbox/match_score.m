%MATCH_SCORE  Score a template over a search region of each image, in place.
%   MATCH_SCORE(N, EXTENTSX, EXTENTSY, O, K, ORIENT, DX, DY, WEIGHT, OFFSET,
%               POOLEDMAPS, SCOREMAPS, PEAKSCORE, PEAKX, PEAKY, F)
%   scores a template of K elements at every reference position (x, y) of a
%   central search region of each of N images, writes the score map inside
%   that region, and writes each image's largest score and its position.
%   The score at (x, y) is the sum over the elements k of
%       WEIGHT(k) * P_k(x + DX(k), y + DY(k)) - OFFSET(k),
%   where P_k is the pooled map of the image at orientation ORIENT(k); an
%   element whose displaced position falls outside the image contributes
%   -OFFSET(k) alone. The sum runs over k = 1 .. K in order, each term formed
%   in double as ((p * w) - c) + s and the running score s rounded to single
%   after every element. Nothing is returned.
%
%   Arguments (numeric scalars may be of any numeric class or logical;
%   integer ones, and the extents, orientations and displacements read from
%   vectors, are rounded half up as floor(v + 0.5) in double, so 2.5
%   becomes 3, -2.5 becomes -2, and 0.49999999999999994, the largest double
%   below 0.5, becomes 1 because v + 0.5 rounds to 1):
%     N           imageCount, N >= 0. With N = 0 nothing is written.
%     EXTENTSX    double vector of at least N entries: extent X (rows) of the
%                 maps of image i.
%     EXTENTSY    double vector of at least N entries: extent Y (columns).
%     O           orientationCount, O >= 1: columns of POOLEDMAPS.
%     K           elementCount, K >= 0 (see "Choices" for K = 0).
%     ORIENT      elementOrientation: double vector of at least K entries,
%                 0-based orientation of each element, rounding into 0 .. O-1.
%     DX, DY      elementDx, elementDy: double vectors of at least K entries,
%                 displacement of each element from the reference position
%                 (any 32-bit integers, after rounding).
%     WEIGHT      elementWeight: double vector of at least K entries,
%                 multiplies the pooled value.
%     OFFSET      elementOffset: double vector of at least K entries,
%                 subtracted once per element.
%     POOLEDMAPS  cell array of at least N*O cells, cell i + N*(o-1) for image
%                 i and orientation o (an N x O cell array, as PEAK_POOL
%                 writes it): single matrices of at least X_i*Y_i elements.
%                 Read only.
%     SCOREMAPS   cell array of at least N cells: single matrices of at least
%                 X_i*Y_i elements. WRITTEN IN PLACE inside the search region
%                 only; every other element keeps its value.
%     PEAKSCORE   single vector of at least N entries. WRITTEN IN PLACE:
%                 entry i receives the largest score of image i's region.
%     PEAKX       double vector of at least N entries. WRITTEN IN PLACE:
%                 entry i receives the 1-based x of that score.
%     PEAKY       double vector of at least N entries. WRITTEN IN PLACE:
%                 entry i receives its 1-based y.
%     F           searchFraction, a finite double (any sign, not rounded).
%
%   Search region. Along an axis of extent n (X_i or Y_i) the region runs
%   from floor((n*0.5 - n*F) + 0.5) to floor((n*F + n*0.5) + 0.5), both
%   included, computed in double in that order: n = 100, F = 0.3 gives
%   20 .. 80; n = 101 gives 20 .. 81; F = 0 gives the centre alone,
%   floor(n/2 + 0.5). The region is empty on an axis where the start exceeds
%   the end: a negative F gives at most the centre, F <= -0.5 nothing. A
%   non-empty region must lie within 1 .. X_i x 1 .. Y_i: for F >= 0 that
%   holds when F*n <= (n-1)/2 on both axes.
%   A map is its first X*Y elements in column-major order (x fastest), so
%   only the element count matters, not the shape.
%
%   Peak. The region is scanned x outer, y inner; a score strictly greater
%   than the best so far, starting from -1e10, becomes the best: ties go to
%   the smallest x, then the smallest y, and NaN never wins.
%
%   Choices for the cases the algorithm leaves open:
%     - When no score of the region exceeds -1e10 (an empty region, or every
%       score NaN or at most -1e10), PEAKSCORE(i) is -1e10 and PEAKX(i) and
%       PEAKY(i) are both 0, which is never a valid 1-based position.
%     - K = 0 is a valid call: every score of the region is 0, so the peak is
%       the region's first position with score 0. K < 0 is an error.
%     - An image with an extent below 1 is allowed only when its search
%       region is empty on at least one axis (for instance F <= -0.5); then
%       none of its maps is read or written, and its peak entries get -1e10,
%       0, 0. An empty region on one axis leaves the whole region empty, and
%       the other axis need not fit.
%
%   In-place output. SCOREMAPS, PEAKSCORE, PEAKX and PEAKY are written
%   through their data, and every variable that shares that data sees the
%   change (after B = A, writing B also changes A). Each of them must own its
%   data: allocate them with zeros(...) or ALLOC_MAP_GRID, not with REPMAT or
%   by copying one variable into several places.
%
%   Errors (identifier match_score:<reason>), raised before anything is
%   written:
%     notEnoughInputs  fewer than 16 arguments (extra ones are ignored)
%     tooManyOutputs   an output was requested; there is none
%     notScalar        a count or F is not a real numeric scalar
%     outOfRange       a count, extent, orientation or displacement is
%                      outside the limits above, not finite, or does not fit
%                      32 bits; F is not finite; or F gives an image a search
%                      region that reaches outside its maps
%     wrongClass       a vector has the wrong class, a grid is not a cell
%                      array, or a map is not real single
%     tooSmall         too few entries, cells or map elements
%     missingCell      a cell that must hold a map holds none or is empty
%                      ([])
%     sharedData       a written array shares data with another argument or
%                      with another cell
%     notWritable      an array written in place is one that Octave keeps in
%                      a compact form (a range such as 1:n, eye(n), a
%                      permutation matrix, a find result) and hands over
%                      only as a copy: make it full first (x = full(x)) or
%                      allocate it with zeros, ones or alloc_map_grid
%     outOfMemory      the host cannot give the scratch memory the call
%                      needs (raised while the call runs)
%
%   Example:
%     X = [60 50]; Y = [40 45]; O = 8; N = 2;
%     R = alloc_map_grid(X, Y, O);
%     for k = 1:numel(R), R{k}(:) = rand(size(R{k}), 'single'); end
%     P = alloc_map_grid(X, Y, O);
%     peak_pool(N, X, Y, O, 2, 1, R, P);
%     S = alloc_map_grid(X, Y, 1);
%     s = zeros(N, 1, 'single'); px = zeros(N, 1); py = zeros(N, 1);
%     match_score(N, X, Y, O, 3, [0 2 5], [-4 0 4], [0 3 -3], [1 1 0.5], ...
%                 [0.1 0.1 0.2], P, S, s, px, py, 0.3);
%
%   See also PEAK_POOL, RENDER_MODEL, JOINT_PURSUIT, ALLOC_MAP_GRID.
error('match_score:notBuilt', ...
      'match_score is a compiled plug-in and is not built for this system: run build_mex (or the CMake build) and add its output folder to the path.');

%!test
%! ## One element of weight 2 and offset 1 at the reference position: the
%! ## score is 2*P - 1 over the search region 2..4 x 2..4 of a 5 x 5 image
%! ## (F = 0.2); the peak is at (4, 4), where P is 19. Outside the region the score map
%! ## keeps its values.
%! P = alloc_map_grid (5, 5, 1);
%! P{1}(:) = single (1:25);
%! scores = alloc_map_grid (5, 5, 1); scores{1}(:) = -7;
%! peak = zeros (1, 1, "single"); px = zeros (1, 1); py = zeros (1, 1);
%! match_score (1, 5, 5, 1, 1, 0, 0, 0, 2, 1, P, scores, peak, px, py, 0.2);
%! want = -7 * ones (5, 5, "single");
%! want(2:4, 2:4) = 2 * P{1}(2:4, 2:4) - 1;
%! assert (scores{1}, want);
%! assert ([peak px py], single ([37 4 4]));
%!test
%! ## An element displaced outside the image contributes -OFFSET alone.
%! P = alloc_map_grid (5, 5, 1);
%! P{1}(:) = 1;
%! scores = alloc_map_grid (5, 5, 1);
%! peak = zeros (1, 1, "single"); px = zeros (1, 1); py = zeros (1, 1);
%! match_score (1, 5, 5, 1, 1, 0, 9, 0, 2, 0.5, P, scores, peak, px, py, 0);
%! assert ([scores{1}(3, 3) peak px py], single ([-0.5 -0.5 3 3]));
%!error id=match_score:notEnoughInputs match_score (1, 5, 5, 1, 1, 0, 0, 0, 2, 1)
%!error id=match_score:wrongClass match_score (1, 5, 5, 1, 1, 0, 0, 0, 2, 1, {zeros(5)}, alloc_map_grid (5, 5, 1), zeros (1, 1, "single"), zeros (1, 1), zeros (1, 1), 0.2)
