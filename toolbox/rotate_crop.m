%ROTATE_CROP  Cut a rotated, nearest-neighbour resampled patch out of an image.
%   ROTATE_CROP(PATCH, SOURCE, A, B, P, Q, W, H, SW, SH, THETA) fills PATCH
%   in place: cell (x, y) of the W x H patch, x = 1..W, y = 1..H, takes the
%   source cell (sx, sy) that its offset (dx, dy) = (x - P, y - Q) from the
%   patch centre, rotated by THETA and added to the source centre (A, B),
%   rounds to:
%     sx = floor(dx*cos(THETA) + A + dy*sin(THETA) + 0.5)
%     sy = floor(B - dx*sin(THETA) + dy*cos(THETA) + 0.5)
%   (summed left to right in double precision). A cell whose (sx, sy) lies
%   outside 1..SW x 1..SH becomes 0 (all bits clear). With THETA = 0 this
%   is a plain crop: cell (x, y) takes source cell (A + x - P, B + y - Q).
%   The patch centre (P, Q) always takes the source cell (A, B) when both
%   lie inside. Elements are copied as 32-bit patterns, never converted:
%   NaN payloads and -0 survive. Nothing is returned.
%
%   Arguments (numeric scalars may be of any numeric class or logical;
%   integer ones are rounded half up as floor(v + 0.5) in double, so 2.5
%   becomes 3, -2.5 becomes -2, and 0.49999999999999994, the largest double
%   below 0.5, becomes 1 because v + 0.5 rounds to 1; they must fit 32 bits):
%     PATCH   single, int32 or uint32 array of at least W*H elements.
%             WRITTEN IN PLACE.
%     SOURCE  single, int32 or uint32 array of at least SW*SH elements (its
%             class may differ from PATCH's: the bits are copied). Read only.
%     A, B    sourceCentreX, sourceCentreY: the source point that the patch
%             centre maps to.
%     P, Q    patchCentreX, patchCentreY: the patch centre; it may lie
%             outside the patch.
%     W, H    patchExtentX, patchExtentY. With W or H of 0 or below nothing
%             is written.
%     SW, SH  sourceExtentX, sourceExtentY. With SW or SH of 0 or below the
%             source is never read and the patch becomes all zero.
%     THETA   angle in radians, finite, used as given (not rounded).
%
%   An image is its first X*Y elements in column-major order (x fastest), so
%   only the element count matters, not the shape; elements of PATCH beyond
%   W*H are left alone.
%
%   In-place output. PATCH is written through its data, and every variable
%   that shares that data sees the change (after B = A, writing B also
%   changes A). Allocate it on its own, for example with
%   zeros(W, H, 'single'), and do not pass a copy of SOURCE as PATCH.
%
%   Errors (identifier rotate_crop:<reason>), raised before anything is
%   written:
%     notEnoughInputs  fewer than 11 arguments (extra ones are ignored)
%     tooManyOutputs   an output was requested; there is none
%     notScalar        a centre, extent or the angle is not a real numeric
%                      scalar
%     outOfRange       a centre or extent is not finite or does not fit 32
%                      bits, the angle is not finite, or the patch offsets
%                      x - P, y - Q or the rotated source positions
%                      sx, sy over the patch do not fit 32 bits
%     wrongClass       PATCH or SOURCE is not a real single, int32 or
%                      uint32 array
%     tooSmall         PATCH has fewer than W*H or SOURCE fewer than SW*SH
%                      elements
%     sharedData       PATCH shares its data with SOURCE
%     notWritable      an array written in place is one that Octave keeps in
%                      a compact form (a range such as 1:n, eye(n), a
%                      permutation matrix, a find result) and hands over
%                      only as a copy: make it full first (x = full(x)) or
%                      allocate it with zeros, ones or alloc_map_grid
%
%   Example:
%     S = reshape(single(1:400*400), 400, 400);
%     T = zeros(250, 250, 'single');
%     rotate_crop(T, S, 200, 200, 125, 125, 250, 250, 400, 400, 0.3);
%
%   See also MIRROR_COLUMNS.
error('rotate_crop:notBuilt', ...
      'rotate_crop is a compiled plug-in and is not built for this system: run build_mex (or the CMake build) and add its output folder to the path.');

%!test
%! ## THETA = 0 is a plain crop: cell (x, y) takes source cell
%! ## (A + x - P, B + y - Q); cells that fall outside the source become 0.
%! S = reshape (single (1:20), 4, 5);
%! T = zeros (3, 3, "single");
%! rotate_crop (T, S, 1, 1, 2, 2, 3, 3, 4, 5, 0);
%! assert (T, [0 0 0; 0 S(1, 1) S(1, 2); 0 S(2, 1) S(2, 2)]);
%!test
%! ## A half turn about the centre reverses the patch along both axes.
%! S = reshape (single (1:25), 5, 5);
%! T = zeros (3, 3, "single");
%! rotate_crop (T, S, 3, 3, 2, 2, 3, 3, 5, 5, pi);
%! assert (T, rot90 (S(2:4, 2:4), 2));
%!error id=rotate_crop:wrongClass rotate_crop (zeros (2, 2), single (1:4), 1, 1, 1, 1, 2, 2, 2, 2, 0)
%!error id=rotate_crop:outOfRange rotate_crop (zeros (2, 2, "single"), single (1:4), 1, 1, 1, 1, 2, 2, 2, 2, Inf)
