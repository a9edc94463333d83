function S = window_sums(A, X, Y)
%WINDOW_SUMS  Sums of a real array over every X x Y window that fits in it.
%   S = WINDOW_SUMS(A, X, Y): A is a real m x n array with m >= X, n >= Y.
%   S is (m - X + 1) x (n - Y + 1): S(i, j) is the sum of A over rows
%   i .. i + X - 1 and columns j .. j + Y - 1, from one table of running
%   sums (each window four look-ups, whatever its size).
%
%   See also APPEARANCE_MAP, WINDOW_SPREAD.
  [m, n] = size(A);
  I = zeros(m + 1, n + 1);
  I(2:end, 2:end) = cumsum(cumsum(A, 1), 2);
  S = I(X + 1:m + 1, Y + 1:n + 1) - I(1:m - X + 1, Y + 1:n + 1) - I(X + 1:m + 1, 1:n - Y + 1) + I(1:m - X + 1, 1:n - Y + 1);
end
