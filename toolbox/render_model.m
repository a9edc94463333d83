%RENDER_MODEL  Draw a template re-fitted to one image into its canvas, in place.
%   RENDER_MODEL(N, EXTENTSX, EXTENTSY, O, L, S, H, RESPONSEMAPS, STAMPS, K,
%                ORIENT, EX, EY, CANVASES, A, DISPX, DISPY)
%   clears the canvas of image A and draws each of the K elements of a
%   template into it, every element re-fitted to image A: around the
%   element's displaced position (EX(k) + DISPX, EY(k) + DISPY) the local
%   maximum search (up to L unit steps along the element's orientation and up
%   to S orientations to either side, as PEAK_POOL pools) finds the largest
%   response of image A, and the stamp of the winning orientation is drawn
%   centred on the winning position with intensity sqrt(best response).
%   Drawing keeps, in every canvas cell, the strictly larger of the cell and
%   intensity * stamp value (formed in double, rounded once to single).
%   Elements are fitted independently; nothing is inhibited. Nothing is
%   returned.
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
%   integer ones, and the extents, orientations and positions read from
%   vectors, are rounded half up as floor(v + 0.5) in double, so 2.5
%   becomes 3, -2.5 becomes -2, and 0.49999999999999994, the largest double
%   below 0.5, becomes 1 because v + 0.5 rounds to 1):
%     N             imageCount, N >= 1: rows of RESPONSEMAPS, canvases.
%     EXTENTSX      double vector of at least N entries; only entry A is read:
%                   extent X (rows) of image A's maps and canvas.
%     EXTENTSY      double vector of at least N entries; only entry A is read:
%                   extent Y (columns). With X or Y below 1 nothing is drawn.
%     O             orientationCount, O >= 1.
%     L             positionShiftLimit, L >= 0.
%     S             orientationShiftLimit, 0 <= S <= O.
%     H             stampHalfSize, H >= 0: stamps are (2H+1) x (2H+1).
%     RESPONSEMAPS  cell array of at least N*O cells, cell i + N*(o-1) for
%                   image i and orientation o (an N x O cell array): image A's
%                   maps single with at least X*Y elements. Read only; the
%                   maps of other images are not read.
%     STAMPS        cell array of at least O cells: double matrices of at
%                   least (2H+1)^2 elements, stamp of orientation o-1 in cell
%                   o. A stamp is read as its first (2H+1)^2 elements with
%                   stride 2H+1: the value for the displacement (dx, dy) from
%                   the centre is element (dx + H + 1) + (2H+1)*(dy + H).
%     K             elementCount, K >= 0 (see "Choices" for K = 0).
%     ORIENT        elementOrientation: double vector of at least K entries,
%                   0-based orientation of each element, rounding into
%                   0 .. O-1.
%     EX, EY        elementX, elementY: double vectors of at least K entries,
%                   1-based position of each element before the displacement.
%     CANVASES      cell array of at least N cells; canvas A single with at
%                   least X*Y elements. WRITTEN IN PLACE: the first X*Y
%                   elements of canvas A only. Other canvases, and elements of
%                   canvas A beyond X*Y, keep their values exactly.
%     A             imageNumber, 1 <= A <= N: the 1-based image to draw.
%     DISPX, DISPY  displacementX, displacementY: added to every element's
%                   rounded x and y; each sum must stay within 32-bit
%                   integers. Positions anywhere, also outside the image, are
%                   allowed: what lies outside is neither read nor drawn.
%
%   An element whose best response is 0 or below, or that reaches no
%   position inside the image, draws nothing, so the canvas ends as, cell by
%   cell, the largest of +0 and every value drawn, in any element order.
%
%   Choices for the cases the algorithm leaves open:
%     - K = 0 is a valid call: canvas A is cleared and nothing is drawn.
%       K < 0 is an error.
%
%   In-place output. Canvas A is written through its data, and every
%   variable that shares that data sees the change (after B = A, writing B
%   also changes A). It must own its data, shared with no response map, no
%   other canvas and no other argument: allocate canvases with zeros(...) or
%   ALLOC_MAP_GRID, not with REPMAT.
%
%   Errors (identifier render_model:<reason>), raised before anything is
%   written:
%     notEnoughInputs  fewer than 17 arguments (extra ones are ignored)
%     tooManyOutputs   an output was requested; there is none
%     notScalar        a count, limit, number or displacement is not a real
%                      numeric scalar
%     outOfRange       a count, limit, extent, orientation, position or
%                      displacement is outside the limits above, not finite,
%                      or does not fit 32 bits, or a position plus its
%                      displacement leaves 32 bits
%     wrongClass       a vector is not double, a grid is not a cell array, a
%                      map or canvas is not real single, a stamp not double
%     tooSmall         too few entries, cells or elements
%     missingCell      a cell that must hold an array holds none or is
%                      empty ([])
%     sharedData       canvas A shares data with another argument or cell
%     tooLarge         (2L+1)(2S+1) does not fit a table; steps beyond the
%                      farthest element from the map reach nothing and are
%                      left out first, so L is too large only with far
%                      elements
%     notWritable      an array written in place is one that Octave keeps in
%                      a compact form (a range such as 1:n, eye(n), a
%                      permutation matrix, a find result) and hands over
%                      only as a copy: make it full first (x = full(x)) or
%                      allocate it with zeros, ones or alloc_map_grid
%     outOfMemory      the host cannot give the scratch memory the call
%                      needs (raised while the call runs)
%
%   Example:
%     X = 64; Y = 48; O = 8; h = 3;
%     R = alloc_map_grid(X, Y, O);
%     for k = 1:numel(R), R{k}(:) = rand(size(R{k}), 'single'); end
%     T = cell(1, O);
%     for o = 1:O, T{o} = rand(2*h + 1); end
%     C = alloc_map_grid(X, Y, 1);
%     render_model(1, X, Y, O, 2, 1, h, R, T, 3, [0 3 6], [10 20 30], ...
%                  [12 24 36], C, 1, 5, 0);
%
%   See also JOINT_PURSUIT, MATCH_SCORE, PEAK_POOL, ALLOC_MAP_GRID.
error('render_model:notBuilt', ...
      'render_model is a compiled plug-in and is not built for this system: run build_mex (or the CMake build) and add its output folder to the path.');

%!test
%! ## One element at (3, 3) with 1 x 1 stamps (H = 0): the canvas is cleared
%! ## and the stamp drawn with intensity sqrt(4) = 2 where the response is.
%! R = alloc_map_grid (5, 5, 1);
%! R{1}(3, 3) = 4;
%! canvases = alloc_map_grid (5, 5, 1); canvases{1}(:) = 9;
%! render_model (1, 5, 5, 1, 0, 0, 0, R, {1}, 1, 0, 3, 3, canvases, 1, 0, 0);
%! want = zeros (5, 5, "single"); want(3, 3) = 2;
%! assert (canvases{1}, want);
%!test
%! ## Displaced by (1, -1) the element is fitted at (4, 2); with L = 1 along
%! ## orientation 0 (the x axis) it finds the larger response at (5, 2).
%! R = alloc_map_grid (5, 5, 1);
%! R{1}(4, 2) = 1; R{1}(5, 2) = 9;
%! canvases = alloc_map_grid (5, 5, 1);
%! render_model (1, 5, 5, 1, 1, 0, 0, R, {0.5}, 1, 0, 3, 3, canvases, 1, 1, -1);
%! want = zeros (5, 5, "single"); want(5, 2) = 1.5;
%! assert (canvases{1}, want);
%!error id=render_model:outOfRange render_model (1, 5, 5, 1, 0, 0, 0, alloc_map_grid (5, 5, 1), {1}, 1, 0, 3, 3, alloc_map_grid (5, 5, 1), 2, 0, 0)
%!error id=render_model:notEnoughInputs render_model (1, 5, 5, 1, 0, 0, 0)
