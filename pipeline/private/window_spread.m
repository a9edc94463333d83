function D = window_spread(image, X, Y, refX, refY)
%WINDOW_SPREAD  Standard deviation of the grey levels of every window of an image.
%   D = WINDOW_SPREAD(IMAGE, X, Y, REFX, REFY): IMAGE is a real m x n
%   array. D is an m x n double map: D(p, q) is the standard deviation of
%   the X x Y window over rows p - REFX + 1 .. p - REFX + X and columns
%   q - REFY + 1 .. q - REFY + Y (the window that APPEARANCE_MAP
%   correlates at (p, q)), and 0 where the window does not fit in IMAGE.
%   The sums over all windows come from running sums of IMAGE and its
%   square. Where the plug-in WINDOW_STATISTICS is built it computes D of a
%   real full double IMAGE, on the call's threads, with the same bits.
%   (Other arrays stay with the M-code, whose sums are then of their class.)
%
%   See also APPEARANCE_MAP, TEMPLATE_DETECT, WINDOW_STATISTICS.
  [m, n] = size(image);
  D = zeros(m, n);
  if exist('window_statistics', 'file') == 3 && isa(image, 'double') && isreal(image) && ~issparse(image) %#ok<EXIST>
    window_statistics(m, n, X, Y, refX, refY, 0, 1, image, [], [], D);
    return;
  end
  if m < X || n < Y
    return;
  end
  image = image - mean(image(:));          % running sums of smaller numbers round less
  S1 = window_sums(image, X, Y);
  S2 = window_sums(image .* image, X, Y);
  D(refX:refX + m - X, refY:refY + n - Y) = sqrt(max(0, S2 / (X * Y) - (S1 / (X * Y)) .^ 2));
end
