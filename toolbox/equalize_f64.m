%EQUALIZE_F64  Divide double response maps by their local mean energy, in place.
%   EQUALIZE_F64(X, Y, M, MARGIN, HX, HY, MAPS, F) equalizes the M maps of one
%   image (its M orientation responses). At every position the M map values
%   are added up (the energy, not squared), the energy is averaged over the
%   (2*HX+1) x (2*HY+1) window centred on the position and divided by M:
%   the local mean. Every value of every map is then divided by the local
%   mean at its position, but never by less than F times G, the largest
%   local mean of the call. Nothing is returned.
%
%   Local means are computed only on the inner rectangle, the positions
%   HX+MARGIN+1 .. X-HX-MARGIN along X and HY+MARGIN+1 .. Y-HY-MARGIN along Y;
%   every other position takes the local mean of the nearest inner position.
%   G is the largest inner local mean. Where the local mean is not strictly
%   above t = G*F (a tie, or a local mean that is NaN) the divisor is t. When
%   the inner rectangle is empty (X <= 2*(HX+MARGIN) or Y <= 2*(HY+MARGIN))
%   the maps are left unchanged.
%
%   Arguments (numeric scalars may be of any numeric class or logical;
%   integer ones are rounded half up as floor(v + 0.5) in double, so 2.5
%   becomes 3, -2.5 becomes -2, and 0.49999999999999994, the largest double
%   below 0.5, becomes 1 because v + 0.5 rounds to 1; they must fit 32 bits):
%     X, Y    extentX, extentY: extents of every map, X >= 1 and Y >= 1.
%     M       mapCount, M >= 0: the number of maps equalized together.
%             M = 0 changes nothing.
%     MARGIN  margin, MARGIN >= 1: added to the half windows to give the
%             border in which no local mean is computed.
%     HX, HY  halfWindowX, halfWindowY >= 0: the window spans 2*HX+1
%             positions along X and 2*HY+1 along Y.
%     MAPS    cell array of at least M cells: cells 1..M hold real double
%             matrices of at least X*Y elements. WRITTEN IN PLACE.
%     F       floorFraction: any real number, not rounded. F = 0 with
%             non-negative maps divides each value by its own local mean;
%             F >= 1 with positive local means divides every value by F*G.
%             An infinite or NaN F is accepted and acts through t = G*F
%             like any other. With G > 0: F = Inf makes t infinite, so no
%             local mean is above it and every value is divided by Inf:
%             every finite value becomes 0 (-0 where it is negative) and
%             an infinite one NaN; F = -Inf puts t below every local mean,
%             so each value is divided by its own local mean, as with
%             F = 0 on non-negative maps. A NaN F, or an infinite F with
%             G = 0 (maps of zeros), makes t NaN and every value NaN. With
%             G < 0 the two infinities swap their effects.
%
%   A map is its first X*Y elements in column-major order (x fastest), so
%   only the element count matters, not the shape; elements beyond X*Y are
%   left alone. Divisions follow IEEE arithmetic: a divisor of 0 (maps of
%   zeros, say) leaves Inf or NaN values, and nothing is reported.
%
%   Precision. Everything is double precision: the energy table, the
%   summed-area table, the window sums, the local means, W/(2*HX+1)/(2*HY+1)/M
%   divided in this order, their maximum G, the floor value t = G*F and the
%   division of the map values. EQUALIZE_F32 is the same algorithm in single
%   precision.
%
%   In-place output. MAPS is written through its data, and every variable
%   that shares that data sees the change (after B = A, writing B also
%   changes A). Every map must own its data: allocate each one separately,
%   for example with ALLOC_MAP_GRID(X*ones(1, M), Y*ones(1, M), 1, 'double')
%   or zeros(X, Y, 'double') per cell, and fill it by indexed assignment. A
%   cell array made with REPMAT or by copying one variable into several
%   cells shares one array among its cells and is rejected.
%
%   Choices of this implementation: a MARGIN below 1 is an error, because
%   the window sums would read before the start of the summed-area table;
%   sizes and bounds (X*Y, HX+MARGIN, 2*HX+1) are formed in 64 bits, so
%   large extents and windows never wrap.
%
%   Errors (identifier equalize_f64:<reason>), raised before anything is written:
%     notEnoughInputs  fewer than 8 arguments (extra ones are ignored)
%     tooManyOutputs   an output was requested; there is none
%     notScalar        X, Y, M, MARGIN, HX, HY or F is not a real numeric
%                      scalar
%     outOfRange       X or Y below 1, M, HX or HY below 0, MARGIN below 1,
%                      or a count that is not finite or does not fit 32 bits
%     wrongClass       MAPS is not a cell array, or a map is not real double
%     tooSmall         MAPS has fewer than M cells, or a map fewer than X*Y
%                      elements
%     missingCell      one of the first M cells holds no array or is empty ([])
%     sharedData       two of the first M maps share their data
%     notWritable      an array written in place is one that Octave keeps in
%                      a compact form (a range such as 1:n, eye(n), a
%                      permutation matrix, a find result) and hands over
%                      only as a copy: make it full first (x = full(x)) or
%                      allocate it with zeros, ones or alloc_map_grid
%     outOfMemory      the host cannot give the scratch memory the call
%                      needs (raised while the call runs)
%
%   Example:
%     X = 120; Y = 100; M = 8;
%     maps = cell(M, 1);
%     for m = 1:M, maps{m} = zeros(X, Y, 'double'); maps{m}(:) = rand(X*Y, 1); end
%     equalize_f64(X, Y, M, 1, 5, 5, maps, 0.1);
%
%   See also EQUALIZE_F32, ALLOC_MAP_GRID, SATURATE.
error('equalize_f64:notBuilt', ...
      'equalize_f64 is a compiled plug-in and is not built for this system: run build_mex (or the CMake build) and add its output folder to the path.');

%!test
%! ## Two constant maps, 1 and 3: the local mean energy is (1 + 3)/2 = 2
%! ## everywhere, and with F = 0 every value is divided by it.
%! maps = alloc_map_grid ([5 5], [6 6], 1, "double");
%! maps{1}(:) = 1; maps{2}(:) = 3;
%! equalize_f64 (5, 6, 2, 1, 1, 1, maps, 0);
%! assert (maps{1}, 0.5 * ones (5, 6, "double"));
%! assert (maps{2}, 1.5 * ones (5, 6, "double"));
%!test
%! ## A floor of F = 2 times the largest local mean G = 2: every value is
%! ## divided by 4. An empty inner rectangle leaves the maps unchanged.
%! maps = alloc_map_grid ([5 5], [6 6], 1, "double");
%! maps{1}(:) = 1; maps{2}(:) = 3;
%! equalize_f64 (5, 6, 2, 1, 0, 0, maps, 2);
%! assert ([maps{1} maps{2}], [0.25 * ones(5, 6, "double") 0.75 * ones(5, 6, "double")]);
%! equalize_f64 (5, 6, 2, 2, 1, 1, maps, 0);
%! assert ([maps{1} maps{2}], [0.25 * ones(5, 6, "double") 0.75 * ones(5, 6, "double")]);
%!error id=equalize_f64:outOfRange equalize_f64 (5, 6, 1, 0, 1, 1, alloc_map_grid (5, 6, 1, "double"), 0)
%!error id=equalize_f64:wrongClass equalize_f64 (5, 6, 1, 1, 1, 1, {zeros(5, 6, "single")}, 0)
