%WINDOW_STATISTICS  Correlation with an example and spread of every window of an image, in place.
%   WINDOW_STATISTICS(M, N, X, Y, REFX, REFY, WITHCORRELATION, WITHSPREAD,
%   IMAGE, EXAMPLE, CORRELATIONMAP, SPREADMAP) writes, for every X x Y
%   window of the M x N image, the window's normalised correlation with the
%   X x Y EXAMPLE into CORRELATIONMAP and its standard deviation into
%   SPREADMAP, what APPEARANCE_MAP(IMAGE, EXAMPLE, REFX, REFY) and
%   WINDOW_SPREAD(IMAGE, X, Y, REFX, REFY) of the detector return (up to
%   the rounding of the correlation's FFTs, see below). Nothing is
%   returned.
%
%   The window over rows i .. i+X-1 and columns j .. j+Y-1 is written at
%   (i+REFX-1, j+REFY-1); the elements where no window is written, and
%   every element when M < X or N < Y, are 0. With S1 and S2 the sums of
%   the window's values and of their squares, and P the sum of the window
%   times EXAMPLE:
%     correlation = P / sqrt(S2 - S1.*S1/(X*Y)), and 0 where the window is
%                   flat: S2 - S1.*S1/(X*Y) <= 1e-12 * max(1, the largest
%                   S2 of the image's windows);
%     spread      = sqrt(max(0, T2/(X*Y) - (T1/(X*Y)).^2)), T1 and T2 the
%                   sums of the window's values less the image's mean,
%                   mean(IMAGE(:)), and of their squares.
%   The window sums come from running sums in double precision, down each
%   column and then along each row as cumsum(cumsum(A, 1), 2) takes them,
%   and four look-ups per window in the order of WINDOW_SUMS: SPREADMAP and
%   the flat rule hold the same bits as the M-code's. P is formed in single
%   precision by FFTs (FFTW) of overlapping tiles of at most 256 x 256
%   points (2X x 2Y for larger windows), the image rounded to single and
%   the example's spectrum made once per tile size and kept between calls,
%   and divided by the tile's points in double; either map holds the same
%   bits at every thread count (KERNELS_THREADS).
%
%   Arguments (numeric scalars may be of any numeric class or logical;
%   integer ones are rounded half up as floor(v + 0.5) and must fit 32 bits):
%     M, N             rows, columns >= 0: the image's size. M or N of 0
%                      makes the call do nothing.
%     X, Y             windowRows, windowColumns >= 1: the window's size.
%     REFX, REFY       referenceRow, referenceColumn: 1 <= REFX <= X,
%                      1 <= REFY <= Y, the element of a window that holds
%                      its statistics (the model's refX and refY).
%     WITHCORRELATION  0 or 1: whether CORRELATIONMAP is written and
%                      EXAMPLE read.
%     WITHSPREAD       0 or 1: whether SPREADMAP is written.
%     IMAGE            real double array of at least M*N elements, read as
%                      the M x N column-major image. Only the element count
%                      matters, not the shape.
%     EXAMPLE          real double array of at least X*Y elements (with
%                      WITHCORRELATION 1; anything otherwise): the X x Y
%                      column-major picture the windows are correlated with
%                      (the model's appearance: zero mean, unit norm).
%     CORRELATIONMAP   real double array of at least M*N elements (with
%                      WITHCORRELATION 1; anything otherwise). WRITTEN IN
%                      PLACE: the first M*N elements get the M x N map;
%                      elements beyond are left alone.
%     SPREADMAP        real double array of at least M*N elements (with
%                      WITHSPREAD 1; anything otherwise). WRITTEN IN PLACE,
%                      alike.
%
%   Accuracy: P differs from the exact sum by the rounding of the image to
%   single and of the FFTs, spread over a whole tile: within
%   8 eps(single) (log2(N1 N2) + 2) of the norm of the tile's pixels times
%   the norm of EXAMPLE, for N1 x N2 tiles; APPEARANCE_MAP's own FFTs err
%   alike over the whole image. The correlation of a window errs by that
%   over the window's deviation, sqrt(S2 - S1.*S1/(X*Y)).
%
%   A NaN or Inf in IMAGE spreads through the transforms to every window of
%   the tiles that read it, and through the running sums to the windows
%   past it.
%
%   In-place output. CORRELATIONMAP and SPREADMAP are written through their
%   data, and every variable that shares that data sees the change (after
%   B = A, writing B also changes A). Allocate each one separately, with
%   zeros; maps that share data with each other or with an input are
%   rejected.
%
%   Errors (identifier window_statistics:<reason>), raised before anything is
%   written:
%     notEnoughInputs  fewer than 12 arguments (extra ones are ignored)
%     tooManyOutputs   an output was requested; there is none
%     notScalar        a size, REFX, REFY, WITHCORRELATION or WITHSPREAD is
%                      not a real numeric scalar
%     outOfRange       M or N below 0, X or Y below 1, REFX outside 1 .. X,
%                      REFY outside 1 .. Y, WITHCORRELATION or WITHSPREAD
%                      other than 0 or 1, or a value that is not finite or
%                      does not fit 32 bits
%     wrongClass       IMAGE, EXAMPLE or a map is not real double
%     tooSmall         too few elements in IMAGE, EXAMPLE or a map
%     sharedData       a map shares its data with the other map or an input
%     notWritable      a map is one that Octave keeps in a compact form and
%                      hands over only as a copy: allocate it with zeros
%     outOfMemory      the memory for the transforms' plans, the example's
%                      spectrum or the call's scratch cannot be had, or the
%                      window asks for tiles of more than 2^30 points (from
%                      about 2^15 x 2^15)
%
%   The plug-in is built where FFTW's single-precision library is found
%   (Debian: libfftw3-dev), and not in Windows builds; APPEARANCE_MAP and
%   WINDOW_SPREAD use it when it is there and their own M-code otherwise.
%
%   Example:
%     image = rand(60, 80); example = randn(9, 7);
%     example = example - mean(example(:)); example = example / norm(example(:));
%     C = zeros(60, 80); D = zeros(60, 80);
%     window_statistics(60, 80, 9, 7, 5, 4, 1, 1, image, example, C, D);
%
%   See also APPEARANCE_MAP, WINDOW_SPREAD, TEMPLATE_DETECT.
error('window_statistics:notBuilt', ...
      'window_statistics is a compiled plug-in and is not built for this system: run build_mex (or the CMake build) with FFTW (libfftw3-dev) installed, and add its output folder to the path.');

## The tests run where the plug-in is built (it links FFTW); elsewhere this
## file stands in for it and raises window_statistics:notBuilt.
%!testif ; exist ("window_statistics") == 3
%! ## A constant image: every window is flat (correlation 0) with no spread.
%! C = ones (6, 5); D = ones (6, 5);
%! window_statistics (6, 5, 3, 2, 2, 1, 1, 1, 7 * ones (6, 5), [1 -1; -1 1; 0 0] / 2, C, D);
%! assert (C, zeros (6, 5));
%! assert (D, zeros (6, 5));
%!testif ; exist ("window_statistics") == 3
%! ## Against the sums window by window.
%! randn ('state', 2);
%! I = randn (9, 8); T = randn (4, 3);
%! C = zeros (9, 8); D = zeros (9, 8);
%! window_statistics (9, 8, 4, 3, 2, 3, 1, 1, I, T, C, D);
%! for i = 1:6
%!   for j = 1:6
%!     w = I(i:i+3, j:j+2);
%!     assert (C(i+1, j+2), sum (w(:) .* T(:)) / sqrt (sum ((w(:) - mean (w(:))) .^ 2)), 1e-5 * norm (T(:)));
%!     assert (D(i+1, j+2), std (w(:), 1), 1e-12);
%!   end
%! end
%! assert ([C(1, :), D(9, :), C(:, 2)', D(:, 1)'], zeros (1, 34));   # rows 1, 8, 9 and columns 1, 2 hold no window
%!testif ; exist ("window_statistics") == 3
%! ## Bad calls and the reason each raises.
%! bad = {{4, 4, 2, 2, 3, 1, 1, 1, zeros(4), zeros(2), zeros(4), zeros(4)}, 'outOfRange';
%!        {4, 4, 2, 2, 1, 1, 1, 1, zeros(4), zeros(2), zeros(3), zeros(4)}, 'tooSmall';
%!        {4, 4, 2, 2, 1, 1, 0, 1, single(zeros(4)), [], [], zeros(4)}, 'wrongClass'};
%! for c = 1:rows (bad)
%!   id = '';
%!   try
%!     window_statistics (bad{c, 1}{:});
%!   catch err
%!     id = err.identifier;
%!   end_try_catch
%!   assert (id, ['window_statistics:' bad{c, 2}]);
%! end
