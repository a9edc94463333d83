%JOINT_PURSUIT  Learn a common template of oriented elements from N images.
%   JOINT_PURSUIT(O, L, S, K, RESPONSEROWS, N, X, Y, RESPONSEMAPS, H,
%                 OVERLAPMASKS, STAMPS, T, CALIBRATIONWEIGHT, CALIBRATIONKEY,
%                 CALIBRATIONOFFSET, ELEMENTORIENTATION, ELEMENTX, ELEMENTY,
%                 ELEMENTWEIGHT, ELEMENTOFFSET, COMMONCANVAS, CANVASES)
%   selects K elements one after another by a greedy joint pursuit over the
%   response maps of N training images. An element is an orientation and a
%   position; in each image it may move up to L unit steps along its own
%   direction and up to S orientations to either side (wrapping around), and
%   its pooled response in that image is the largest response within reach.
%   Orientation o stands for the angle o*pi/O. Each pass takes the
%   orientation and position whose pooled responses, summed over the images,
%   are largest, writes the element, reads its weight and offset from the
%   calibration table at its mean pooled response, and draws it. Then, in
%   every image where its pooled response is positive, it draws the image's
%   shifted copy of the element and inhibits that image's responses around
%   it (multiplying them by the overlap masks). Nothing is returned.
%
%   What later passes see. All pooling is done once, before the first pass.
%   After an inhibition, a position's pooled response, and with it the
%   pooled total that the next passes compare, is computed again only where
%   the response that won it was multiplied by a mask factor of exactly 0
%   (+0 or -0); there the search runs again over the inhibited responses.
%   Wherever the winning response was multiplied by any other factor (0.5,
%   say), the pooled response and the total keep their old value, although
%   the response under them has changed. So:
%   - Masks without zeros change no total at all: every pass selects the
%     same orientation and position as the first, with the same weight and
%     offset, and each pass multiplies the responses around it by the masks
%     once more. With one image whose responses are 1 at (10, 10) and 0.6
%     at (20, 20), O = 1, L = S = 0, H = 1 and masks of 0.5 everywhere, K = 3
%     picks (10, 10) three times and leaves the response there at 0.125.
%   - The selected element's own total is computed again only where the
%     factor under its own response is 0: the centre (element (2H+1, 2H+1))
%     of mask {a+1, a+1}, a its 0-based orientation in that image. With any
%     other factor there its total stands, and the next pass selects it
%     again unless some other total, pooled again, has grown above it.
%   - A 0 elsewhere in mask {a, b} removes the orientation b-1 response at
%     that displacement: every position whose pooled value came from it is
%     pooled again, and may then take its value from another response.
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
%   Numeric scalars may be of any numeric class or logical; integer ones are
%   rounded half up as floor(v + 0.5) in double (2.5 becomes 3, -2.5 becomes
%   -2; 0.49999999999999994, the largest double below 0.5, becomes 1, since
%   adding 0.5 to it rounds to 1).
%
%   Parameters:
%     O             orientationCount, O >= 1.
%     L             positionShiftLimit, L >= 0.
%     S             orientationShiftLimit, 0 <= S <= O.
%     K             elementCount, K >= 1: number of elements to select.
%     RESPONSEROWS  responseRows R >= N: the row count of RESPONSEMAPS, used
%                   only to number its cells.
%     N             imageCount, N >= 1.
%     X, Y          extentX, extentY: extents of every map and canvas. Both
%                   must be at least 2L + 2H + 3, so that the interior is not
%                   empty: elements are placed only at x from L+H+2 to
%                   X-L-H-1 and y from L+H+2 to Y-L-H-1 (L = 2, H = 3,
%                   X = 20: x from 7 to 14).
%
%   Responses:
%     RESPONSEMAPS  cell array whose cell i + R*(o-1), for image i = 1..N and
%                   orientation o = 1..O (cell {i, o} of an R x O cell
%                   array), holds a single matrix of at least X*Y elements.
%                   CHANGED IN PLACE: left inhibited around every element
%                   placed in that image; calling JOINT_PURSUIT again on the
%                   same arrays starts from the inhibited responses.
%
%   Element shapes:
%     H             stampHalfSize, H >= 0.
%     OVERLAPMASKS  O x O cell array (O*O cells): cell {a, b} is a double
%                   matrix of at least (4H+1)^2 elements, the factors applied
%                   to orientation b-1's responses around an element of
%                   orientation a-1; element (dx+2H+1, dy+2H+1) acts at the
%                   displacement (dx, dy). A factor of exactly 0 removes the
%                   response: positions whose pooled value came from it are
%                   pooled again. Any other factor only scales the response:
%                   pooled values and totals that came from it stand (see
%                   "What later passes see"). Read only.
%     STAMPS        cell array of O cells: cell {o} is a double matrix of at
%                   least (2H+1)^2 elements, the picture of orientation o-1;
%                   element (dx+H+1, dy+H+1) is drawn at displacement (dx, dy).
%                   Read only.
%                   Masks and stamps are read as their first elements in
%                   column-major order with a column length of 4H+1 (masks)
%                   or 2H+1 (stamps), whatever their shape: a larger matrix
%                   is read by that stride, not cropped to its top-left
%                   corner.
%
%   Calibration table:
%     T             calibrationLength, T >= 1: number of rows.
%     CALIBRATIONWEIGHT, CALIBRATIONKEY, CALIBRATIONOFFSET
%                   double vectors of at least T entries. The keys must be
%                   numbers that never decrease (repeated keys are allowed).
%                   Read only.
%
%   Element list (written, entries 1..K; later entries are left alone):
%     ELEMENTORIENTATION  double vector of at least K entries: orientation,
%                   0-based.
%     ELEMENTX, ELEMENTY  double vectors: position, 1-based.
%     ELEMENTWEIGHT, ELEMENTOFFSET  double vectors: the calibration weight
%                   and offset at the element's mean pooled response.
%
%   Canvases (written: cleared to 0, then drawn; each cell keeps the largest
%   value drawn into it, never a NaN and never a negative value):
%     COMMONCANVAS  single matrix of at least X*Y elements: every element
%                   drawn at its place with intensity sqrt(mean pooled
%                   response).
%     CANVASES      cell array of N cells: cell {i} a single matrix of at
%                   least X*Y elements, image i's copy of each element at its
%                   own shift, with intensity sqrt(pooled response), for the
%                   elements whose pooled response in image i is positive.
%   A map or canvas is its first X*Y elements in column-major order (x
%   fastest): only the element count matters, not the shape.
%
%   Calibration: with m the mean pooled response (the selected total divided
%   by N, in single precision), j is the last row whose key does not exceed
%   m. At or above the last key the last row's weight and offset are copied;
%   otherwise they are interpolated linearly between rows j and j+1 (the
%   fraction rounded to single precision). Keys 0, 1, 2 with weights 0, 10,
%   20: a mean of 1.5 gives 15, 0.25 gives 2.5, 2 or 7 gives 20.
%   Choices of this implementation:
%   - A mean below the first key receives the first row's weight and offset,
%     copied as they stand (no extrapolation below the table, as none above).
%   - Ties between totals go to the smallest x, then y, then orientation. A
%     pass in which no total exceeds -1e10 places its element at the first
%     interior position (x = y = L+H+2) with orientation 0, and goes on as any
%     other pass: with a mean of -1e10/N, nothing is drawn into the common
%     canvas, and the images whose pooled response there is positive are
%     drawn and inhibited.
%   An element whose pooled response is 0 or negative in every image changes
%   nothing, so every later pass selects it again.
%
%   In-place output. The written arrays (RESPONSEMAPS, the five element
%   vectors, COMMONCANVAS and CANVASES) are written through their data, and
%   every variable that shares that data sees the change (after B = A,
%   writing B also changes A). Each must own its data, shared with no other
%   argument and no other cell: allocate each one separately (zeros(...),
%   ALLOC_MAP_GRID), not with REPMAT or by copying one variable.
%
%   Errors (identifier joint_pursuit:<reason>), raised before anything is
%   written:
%     notEnoughInputs  fewer than 23 arguments (extra ones are ignored)
%     tooManyOutputs   an output was requested; there is none
%     notScalar        a count, limit or extent is not a real numeric scalar
%     outOfRange       a count, limit or extent is outside the limits above
%                      (also R < N, and an empty interior), not finite or
%                      beyond 32 bits; or a calibration key is NaN or below
%                      the one before it
%     wrongClass       a grid is not a cell array, a map or canvas is not
%                      real single, or a mask, stamp, calibration column or
%                      element vector is not real double
%     tooSmall         too few cells, map or canvas elements, mask or stamp
%                      elements, calibration entries or element entries
%     missingCell      a cell that must hold an array holds none or is
%                      empty ([])
%     sharedData       a written array shares data with another argument or
%                      cell
%     tooLarge         the neighbourhood (2L+1)(2S+1), the maps X*Y, the
%                      (2N+1)*O scratch maps or the O*O masks do not fit the
%                      tables
%     notWritable      an array written in place is one that Octave keeps in
%                      a compact form (a range such as 1:n, eye(n), a
%                      permutation matrix, a find result) and hands over
%                      only as a copy: make it full first (x = full(x)) or
%                      allocate it with zeros, ones or alloc_map_grid
%     outOfMemory      the host cannot give the scratch memory the call
%                      needs (raised while the call runs)
%
%   Example:
%     O = 8; L = 2; S = 1; K = 5; N = 3; X = 40; Y = 40; H = 3;
%     R = alloc_map_grid(repmat(X, 1, N), repmat(Y, 1, N), O);
%     for k = 1:numel(R), R{k}(:) = rand(X, Y, 'single'); end
%     masks = cell(O, O);
%     for k = 1:numel(masks), masks{k} = zeros(4*H+1); end  % full removal
%     stamps = cell(1, O);
%     for o = 1:O, stamps{o} = ones(2*H+1); end
%     key = zeros(3, 1); key(:) = [0 0.5 1]; w = zeros(3, 1); w(:) = [0 1 2];
%     off = zeros(3, 1);
%     eo = zeros(K, 1); ex = zeros(K, 1); ey = zeros(K, 1);
%     ew = zeros(K, 1); eoff = zeros(K, 1);
%     common = zeros(X, Y, 'single'); canvases = alloc_map_grid(repmat(X, 1, N), repmat(Y, 1, N), 1);
%     joint_pursuit(O, L, S, K, N, N, X, Y, R, H, masks, stamps, 3, w, key, off, ...
%                   eo, ex, ey, ew, eoff, common, canvases);
%
%   See also ALLOC_MAP_GRID, MATCH_SCORE, RENDER_MODEL, PEAK_POOL.
error('joint_pursuit:notBuilt', ...
      'joint_pursuit is a compiled plug-in and is not built for this system: run build_mex (or the CMake build) and add its output folder to the path.');

%!shared calibration
%! ## Keys 0, 1, 2 with weights 0, 10, 20 and offsets 0, -1, -2.
%! calibration = {[0; 10; 20], [0; 1; 2], [0; -1; -2]};
%!test
%! ## One orientation, no shifts, 1 x 1 stamps and masks (H = 0) on a 3 x 3
%! ## image: the only interior position is (2, 2). Its response 4 is above
%! ## the last key, so the last weight and offset are copied; the element is
%! ## drawn with intensity sqrt(4) = 2, and the mask of 0 removes the
%! ## response. Responses outside the interior are never selected.
%! R = alloc_map_grid (3, 3, 1);
%! R{1}(2, 2) = 4; R{1}(1, 1) = 9;
%! eo = zeros (1, 1); ex = zeros (1, 1); ey = zeros (1, 1);
%! ew = zeros (1, 1); eoff = zeros (1, 1);
%! common = zeros (3, 3, "single"); canvases = alloc_map_grid (3, 3, 1);
%! joint_pursuit (1, 0, 0, 1, 1, 1, 3, 3, R, 0, {0}, {1}, 3, calibration{:}, ...
%!                eo, ex, ey, ew, eoff, common, canvases);
%! assert ([eo ex ey ew eoff], [0 2 2 20 -2]);
%! drawn = zeros (3, 3, "single"); drawn(2, 2) = 2;
%! assert (common, drawn);
%! assert (canvases{1}, drawn);
%! left = zeros (3, 3, "single"); left(1, 1) = 9;
%! assert (R{1}, left);
%!test
%! ## Two images with responses 1 and 2: the mean 1.5 lies between keys 1
%! ## and 2, so weight and offset are interpolated.
%! R = alloc_map_grid ([3 3], [3 3], 1);
%! R{1}(2, 2) = 1; R{2}(2, 2) = 2;
%! eo = zeros (1, 1); ex = zeros (1, 1); ey = zeros (1, 1);
%! ew = zeros (1, 1); eoff = zeros (1, 1);
%! common = zeros (3, 3, "single"); canvases = alloc_map_grid ([3 3], [3 3], 1);
%! joint_pursuit (1, 0, 0, 1, 2, 2, 3, 3, R, 0, {0}, {1}, 3, calibration{:}, ...
%!                eo, ex, ey, ew, eoff, common, canvases);
%! assert ([ew eoff], [15 -1.5]);
%! assert ([common(2, 2) canvases{1}(2, 2) canvases{2}(2, 2)], single (sqrt ([1.5 1 2])));
%!error id=joint_pursuit:notEnoughInputs joint_pursuit (1, 0, 0, 1, 1, 1, 3, 3)
%!error id=joint_pursuit:outOfRange
%! ## A 2 x 2 image has no interior position.
%! joint_pursuit (1, 0, 0, 1, 1, 1, 2, 2, alloc_map_grid (2, 2, 1), 0, {0}, {1}, 3, ...
%!                [0; 10; 20], [0; 1; 2], [0; -1; -2], zeros (1, 1), zeros (1, 1), ...
%!                zeros (1, 1), zeros (1, 1), zeros (1, 1), zeros (2, 2, "single"), ...
%!                alloc_map_grid (2, 2, 1));
