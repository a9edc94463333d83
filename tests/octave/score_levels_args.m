function args = score_levels_args(levels, h, withCorrelation)
%SCORE_LEVELS_ARGS  A valid call of score_levels on small made-up levels.
%   ARGS = SCORE_LEVELS_ARGS(LEVELS, H, WITHCORRELATION): LEVELS has one row
%   [m n r0 rk c0 ck pr pc floorFraction searchFraction] per level (its
%   size inside the border, kept rows and columns, widening, fractions);
%   the model has 4 orientations, kernels of half width H at 2 scales,
%   3 elements at 2 angles and a 5 x 4 window read at (3, 2), no tops
%   given. The outputs are unshared zeros.
  if nargin < 3
    withCorrelation = 1;
  end
  O = 4; ns = 2; K = 3; A = 2;
  taps = (2 * h + 1) ^ 2 * O * ns;
  kr = sin(0.3 * (0:taps - 1)' + 0.1);
  ki = cos(0.7 * (0:taps - 1)') / 2;
  eo = [0 2 3; 1 3 0]'; edx = [0 2 -1; 1 -2 0]'; edy = [1 -1 0; 0 1 -2]';
  example = cos(0.91 * (0:19)');
  N = rows(levels);
  padded = cell(1, N); T = cell(N, A); C = cell(1, N); D = cell(1, N);
  for i = 1:N
    m = levels(i, 1) + 2 * h; n = levels(i, 2) + 2 * h;
    padded{i} = sin(0.37 * reshape(0:m * n - 1, m, n) + i) .* cos(0.05 * (0:m - 1)') + 0.01 * mod(reshape(0:m * n - 1, m, n), 7);
    for a = 1:A
      T{i, a} = zeros(levels(i, 4), levels(i, 6), 'single');
    end
    C{i} = zeros(levels(i, 4), levels(i, 6));
    D{i} = zeros(levels(i, 4), levels(i, 6));
  end
  args = {O, h, ns, kr, ki, 1, 2, 2.5, 1, 1, A, K, eo, edx, edy, [1.5 0.75 -0.5], [0.25 0 0.125], ...
          5, 4, 3, 2, withCorrelation, example, N, levels(:, 1) + 2 * h, levels(:, 2) + 2 * h, ...
          levels(:, 3), levels(:, 4), levels(:, 5), levels(:, 6), levels(:, 7), levels(:, 8), ...
          levels(:, 9), zeros(N, 1), levels(:, 10), padded, T, C, D, NaN(N, 1), zeros(N, 1), zeros(N, 1)};
end
