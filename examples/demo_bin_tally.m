% DEMO_BIN_TALLY  Histogram of saturated double-precision responses.
N = 3; O = 4; X = 60; Y = 50; margin = 2; w = 0.25; B = 12; s = 2;
randn('state', 4);
R = alloc_map_grid(X * ones(1, N), Y * ones(1, N), O, 'double');
for k = 1:numel(R)
  R{k}(:) = abs(randn(X * Y, 1));
end
bins = zeros(B, 1);
bin_tally(N, O, R, margin, X, Y, w, B, bins, s);
[~, peak] = max(bins);
printf('bin_tally: %d maps of %d x %d into %d bins of width %g; density sums to %.4f (1/w = %g), peak in bin %d\n', ...
       N * O, X, Y, B, w, sum(bins), 1 / w, peak);
