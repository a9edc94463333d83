%MIRROR_COLUMNS  Write a matrix with its columns in reverse order.
%   MIRROR_COLUMNS(MIRRORED, MATRIX, R, C) fills MIRRORED in place with the
%   R x C matrix MATRIX mirrored left to right: element (i, j) of MIRRORED
%   receives element (i, C - j + 1) of MATRIX. Elements are copied as 32-bit
%   patterns, never converted: NaN payloads and -0 survive, and mirroring
%   twice restores every bit. Nothing is returned.
%
%   Arguments (numeric scalars may be of any numeric class or logical;
%   they are rounded half up as floor(v + 0.5) in double, so 2.5 becomes 3,
%   -2.5 becomes -2, and 0.49999999999999994, the largest double below 0.5,
%   becomes 1 because v + 0.5 rounds to 1; they must fit 32 bits):
%     MIRRORED  single, int32 or uint32 array of at least R*C elements.
%               WRITTEN IN PLACE.
%     MATRIX    single, int32 or uint32 array of at least R*C elements (its
%               class may differ from MIRRORED's: the bits are copied). Read
%               only.
%     R         rowCount, the first extent.
%     C         columnCount, the second extent. With R or C below 1 nothing
%               is written.
%
%   A matrix is its first R*C elements in column-major order (rows fastest),
%   so only the element count matters, not the shape; elements of MIRRORED
%   beyond R*C are left alone.
%
%   In-place output. MIRRORED is written through its data, and every
%   variable that shares that data sees the change (after B = A, writing B
%   also changes A). Allocate it on its own, for example with
%   zeros(R, C, 'single'). The mirror cannot be done in place: MIRRORED must
%   not share data with MATRIX.
%
%   Errors (identifier mirror_columns:<reason>), raised before anything is
%   written:
%     notEnoughInputs  fewer than 4 arguments (extra ones are ignored)
%     tooManyOutputs   an output was requested; there is none
%     notScalar        R or C is not a real numeric scalar
%     outOfRange       R or C is not finite or does not fit 32 bits
%     wrongClass       MIRRORED or MATRIX is not a real single, int32 or
%                      uint32 array
%     tooSmall         MIRRORED or MATRIX has fewer than R*C elements
%     sharedData       MIRRORED shares its data with MATRIX
%     notWritable      an array written in place is one that Octave keeps in
%                      a compact form (a range such as 1:n, eye(n), a
%                      permutation matrix, a find result) and hands over
%                      only as a copy: make it full first (x = full(x)) or
%                      allocate it with zeros, ones or alloc_map_grid
%
%   Example:
%     M = single(magic(4));
%     F = zeros(4, 4, 'single');
%     mirror_columns(F, M, 4, 4);   % F equals fliplr(M)
%
%   See also ROTATE_CROP.
error('mirror_columns:notBuilt', ...
      'mirror_columns is a compiled plug-in and is not built for this system: run build_mex (or the CMake build) and add its output folder to the path.');

%!test
%! M = single (magic (4));
%! F = zeros (4, 4, "single");
%! mirror_columns (F, M, 4, 4);
%! assert (F, fliplr (M));
%!test
%! ## Bits are copied, not converted: a single source into an int32 target;
%! ## elements beyond R*C are left alone.
%! M = single ([1 -0 NaN 2.5 -3 7]);
%! F = zeros (1, 8, "int32"); F(7:8) = [11 12];
%! mirror_columns (F, M, 2, 3);
%! assert (F, [typecast(M([5 6 3 4 1 2]), "int32") 11 12]);
%!error id=mirror_columns:wrongClass mirror_columns (zeros (2, 2), single (magic (2)), 2, 2)
%!error id=mirror_columns:notEnoughInputs mirror_columns (zeros (2, 2, "single"), single (magic (2)), 2)
