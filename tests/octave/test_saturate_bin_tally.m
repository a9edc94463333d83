function tests = test_saturate_bin_tally()
%TEST_SATURATE_BIN_TALLY  saturate and bin_tally loaded from build/mex: known
%   answers, a literal reference on small and realistic calls, and the bad
%   calls.
  tests = {@saturate_known_answers, @saturate_images_of_different_sizes, @saturate_twice, ...
           @saturate_realistic_call, @saturate_bad_calls, ...
           @tally_zeroed_bins_are_a_density, @tally_prefilled_bins, @tally_which_bin, ...
           @tally_margin_zero_and_nothing_tallied, @tally_realistic_call, @tally_bad_calls, @help_is_found};
end

function R = random_grid(X, Y, O, cls, seed, extra)
  % An unshared grid of maps of X(i)*Y(i) + EXTRA elements (X(i) x Y(i)
  % matrices when EXTRA is 0), random values of both signs.
  randn('state', seed);  % full-precision values
  N = numel(X);
  R = cell(N, O);
  for o = 1:O
    for i = 1:N
      n = max(X(i), 0) * max(Y(i), 0);
      if extra == 0
        R{i, o} = zeros(max(X(i), 0), max(Y(i), 0), cls);
      else
        R{i, o} = zeros(n + extra, 1, cls);
      end
      R{i, o}(:) = cast(3 * randn(numel(R{i, o}), 1), cls);
    end
  end
end

function saturate_known_answers()
  R = {zeros(3, 3, 'single')};
  R{1}(:) = single([0 -0 Inf -Inf NaN 1e30 -1e30 500 -500]);
  saturate(1, 3, 3, 1, 2, R);
  % 0 and -0 become +0; +-Inf and values beyond what exp can take become +-2
  % (exp(-1000) is 0, exp(1000) is Inf).
  want = single([0 0 2 -2 NaN 2 -2 2 -2]);
  assert_bits(R{1}(:), want(:), 'special values');
  % Otherwise 2 * tanh(v / 2), rounded to single.
  R = {zeros(1, 5, 'single')};
  R{1}(:) = single([0.5 -1.25 3 7 -0.001]);
  v = double(R{1});
  saturate(1, 1, 5, 1, 2, R);
  if any(abs(double(R{1}) - 2 * tanh(v / 2)) > 2e-7) || any(sign(R{1}) ~= sign(v))
    error('not 2 tanh(v / 2): %s', mat2str(double(R{1})));
  end
end

function saturate_images_of_different_sizes()
  cases = {  % X, Y, O, s
    [9 1 4], [7 1 6], 3, 1.5;
    [5 0 8], [6 3 -1], 2, 4;     % image 2 and 3 skipped
    [2.5 3], [4 1.49], 2, 0.25;  % extents rounded half up
    [], [], 3, 1};
  for c = 1:size(cases, 1)
    [X, Y, O, s] = cases{c, :};
    N = numel(X);
    for extra = [0 2]
      R = random_grid(floor(X + 0.5), floor(Y + 0.5), O, 'single', c, extra);
      want = bits(ref_saturate(N, X, Y, O, s, R));
      saturate(N, X, Y, O, s, R);
      assert_bits(R, want, sprintf('case %d extra %d', c, extra));
    end
  end
end

function saturate_twice()
  R = random_grid([6 4], [5 7], 3, 'single', 4, 0);
  once = ref_saturate(2, [6 4], [5 7], 3, 1, R);
  twice = bits(ref_saturate(2, [6 4], [5 7], 3, 1, once));
  saturate(2, [6 4], [5 7], 3, 1, R);
  saturate(2, [6 4], [5 7], 3, 1, R);
  assert_bits(R, twice, 'two calls');
  if isequal(bits(R), bits(once))
    error('a second call changed nothing');
  end
end

function saturate_realistic_call()
  N = 20; O = 16; X = repmat(150, 1, N); Y = repmat(150, 1, N); s = 6;
  R = random_grid(X, Y, O, 'single', 9, 0);
  want = bits(ref_saturate(N, X, Y, O, s, R));
  saturate(N, X, Y, O, s, R);
  assert_bits(R, want, 'realistic');
end

function saturate_bad_calls()
  X = [4 5]; Y = [5 4]; O = 2;
  shared = random_grid(X, Y, O, 'single', 1, 0); shared{2, 2} = shared{1, 1};
  small = random_grid(X, Y, O, 'single', 1, 0); small{2} = zeros(19, 1, 'single');
  wrong = random_grid(X, Y, O, 'single', 1, 0); wrong{4} = zeros(5, 4);
  cases = {  % arguments, identifier, text the message names
    {2, X, Y, O, 1}, 'saturate:notEnoughInputs', 'responseMaps';
    {-1, X, Y, O, 1, []}, 'saturate:outOfRange', 'argument 1 (imageCount)';
    {3, X, Y, O, 1, []}, 'saturate:tooSmall', 'argument 2 (extentsX)';
    {2, X, single(Y), O, 1, []}, 'saturate:wrongClass', 'argument 3 (extentsY)';
    {2, [4 NaN], Y, O, 1, []}, 'saturate:outOfRange', 'entry 2';
    {2, X, Y, -1, 1, []}, 'saturate:outOfRange', 'argument 4 (orientationCount)';
    {2, X, Y, O, 0, []}, 'saturate:outOfRange', 'argument 5 (saturationLevel)';
    {2, X, Y, O, -2, []}, 'saturate:outOfRange', 'argument 5';
    {2, X, Y, O, NaN, []}, 'saturate:outOfRange', 'argument 5';
    {2, X, Y, O, [1 2], []}, 'saturate:notScalar', 'argument 5';
    {2, X, Y, O, 1, 5}, 'saturate:wrongClass', 'argument 6 (responseMaps)';
    {2, X, Y, 3, 1, []}, 'saturate:tooSmall', 'argument 6';
    {2, X, Y, O, 1, small}, 'saturate:tooSmall', 'cell 2';
    {2, X, Y, O, 1, wrong}, 'saturate:wrongClass', 'cell 4';
    {2, X, Y, O, 1, shared}, 'saturate:sharedData', 'shares its data'};
  check_bad_calls('saturate', cases, @(args) fresh_maps(args, X, Y, O));
  check_no_outputs('saturate', {2, X, Y, O, 1, random_grid(X, Y, O, 'single', 1, 0)});
end

function args = fresh_maps(args, X, Y, O)
  % A placeholder [] for the maps becomes a fresh grid.
  if numel(args) == 6 && isempty(args{6})
    args{6} = random_grid(X, Y, O, 'single', 1, 0);
  end
end

function bins = zero_bins(B, extra)
  bins = zeros(B + extra, 1);
end

function tally_zeroed_bins_are_a_density()
  N = 3; O = 4; X = 15; Y = 11; m = 2; w = 0.25; B = 16; s = 3;
  R = random_grid(repmat(X, 1, N), repmat(Y, 1, N), O, 'double', 2, 0);
  for k = 1:numel(R)
    R{k}(:) = abs(R{k}(:));
  end
  bins = zero_bins(B, 2);
  bins(B + 1:end) = 7;  % beyond B: untouched
  [wm, wb] = ref_bin_tally(N, O, R, m, X, Y, w, B, bins, s);
  want_maps = bits(wm); want_bins = bits(wb);
  bin_tally(N, O, R, m, X, Y, w, B, bins, s);
  assert_bits(R, want_maps, 'saturated maps');
  assert_bits(bins, want_bins, 'bins');
  if abs(sum(bins(1:B)) - 1 / w) > 1e-12 || any(bins(B + 1:end) ~= 7)
    error('the bins do not sum to 1/w: %g', sum(bins(1:B)));
  end
end

function tally_prefilled_bins()
  % Bins that hold values keep them as counts and are divided by this call's
  % count * w alone: fractional starting values take the increments one by one.
  N = 2; O = 2; X = 7; Y = 6; m = 1; w = 0.5; B = 5; s = 2;
  R = random_grid(repmat(X, 1, N), repmat(Y, 1, N), O, 'double', 3, 0);
  for k = 1:numel(R)
    R{k}(:) = abs(R{k}(:));
  end
  bins = zero_bins(B, 0);
  bins(:) = [0.1; 3; -2.5; 1e17; 0];
  [wm, wb] = ref_bin_tally(N, O, R, m, X, Y, w, B, bins, s);
  want_bins = bits(wb);
  bin_tally(N, O, R, m, X, Y, w, B, bins, s);
  assert_bits(bins, want_bins, 'prefilled bins');
end

function tally_which_bin()
  % s = 10, w = 2.5, B = 5: +Inf and 1e300 saturate to 10, on the edge 4w of
  % the last bin; NaN goes there too; 0 to the first bin; negative values
  % (saturating below 0) to the first bin. One 2 x 2 map with m = 0 tallies
  % only its element (1, 1); the others hold NaN, never tallied.
  values = [0 -0 1 4 1e300 Inf NaN -1 -Inf];
  want_bin = [1 1 1 2 5 5 5 1 1];
  for k = 1:numel(values)
    R = {zeros(2, 2)};
    R{1}(:) = NaN;
    R{1}(1, 1) = values(k);
    bins = zero_bins(5, 0);
    bin_tally(1, 1, R, 0, 2, 2, 2.5, 5, bins, 10);
    want = zeros(5, 1);
    want(want_bin(k)) = 1 / 2.5;
    assert_bits(bins, want, sprintf('value %g', values(k)));
  end
  % Values of both signs against the reference.
  R = random_grid([9 9], [8 8], 2, 'double', 5, 0);
  bins = zero_bins(6, 0);
  [~, wb] = ref_bin_tally(2, 2, R, 1, 9, 8, 0.3, 6, bins, 2);
  want_bins = bits(wb);
  bin_tally(2, 2, R, 1, 9, 8, 0.3, 6, bins, 2);
  assert_bits(bins, want_bins, 'both signs');
end

function tally_margin_zero_and_nothing_tallied()
  % m = 0: x = X and y = Y are never tallied (1000 there would go to the last bin).
  R = {zeros(5, 5)};
  R{1}(5, :) = 1000;
  R{1}(:, 5) = 1000;
  bins = zero_bins(4, 0);
  bin_tally(1, 1, R, 0, 5, 5, 1, 4, bins, 5);
  assert_bits(bins, [1; 0; 0; 0], 'm = 0');
  % Nothing to tally: count 0, so 0 / 0 and x / 0; the maps are saturated anyway.
  cases = {  % N, O, X, Y, m
    2, 2, 5, 8, 2;    % X = 2m + 1
    2, 2, 6, 3, 1;    % Y = 2m + 1
    0, 3, 5, 5, 0;
    2, 0, 5, 5, 0;
    2, 2, -3, 5, 0};
  for c = 1:size(cases, 1)
    [N, O, X, Y, m] = cases{c, :};
    R = random_grid(repmat(X, 1, N), repmat(Y, 1, N), O, 'double', c, 0);
    bins = zero_bins(3, 0);
    bins(2) = 2; bins(3) = -1;
    [wm, wb] = ref_bin_tally(N, O, R, m, X, Y, 0.5, 3, bins, 1);
    want_maps = bits(wm); want_bins = bits(wb);
    bin_tally(N, O, R, m, X, Y, 0.5, 3, bins, 1);
    if ~(isnan(bins(1)) && bins(2) == Inf && bins(3) == -Inf)
      error('case %d: bins %s', c, mat2str(bins));
    end
    assert_bits(R, want_maps, sprintf('case %d maps', c));
    assert_bits(bins, want_bins, sprintf('case %d bins', c));
  end
end

function tally_realistic_call()
  N = 20; O = 16; X = 150; Y = 150; m = 3; w = 0.05; B = 64; s = 3;
  R = random_grid(repmat(X, 1, N), repmat(Y, 1, N), O, 'double', 11, 0);
  for k = 1:numel(R)
    R{k}(:) = abs(R{k}(:));
  end
  bins = zero_bins(B, 0);
  [wm, wb] = ref_bin_tally(N, O, R, m, X, Y, w, B, bins, s);
  want_maps = bits(wm); want_bins = bits(wb);
  clear wm wb;
  bin_tally(N, O, R, m, X, Y, w, B, bins, s);
  assert_bits(R, want_maps, 'maps');
  assert_bits(bins, want_bins, 'bins');
end

function tally_bad_calls()
  N = 2; O = 2; X = 8; Y = 5;
  grid = @(seed) random_grid(repmat(X, 1, N), repmat(Y, 1, N), O, 'double', seed, 0);
  shared = grid(1); shared{4} = shared{1};
  small = grid(1); small{3} = zeros(39, 1);
  wrong = grid(1); wrong{2} = zeros(X, Y, 'single');
  onMap = grid(1);
  cases = {  % arguments (maps and bins filled in when []), identifier, text the message names
    {N, O, onMap, 1, X, Y, 0.5, 4, onMap{2}, 1}, 'bin_tally:sharedData', 'argument 9 (bins)';
    {N, O, [], 1, X, Y, 0.5, 4, []}, 'bin_tally:notEnoughInputs', 'saturationLevel';
    {-1, O, [], 1, X, Y, 0.5, 4, [], 1}, 'bin_tally:outOfRange', 'argument 1 (imageCount)';
    {N, -1, [], 1, X, Y, 0.5, 4, [], 1}, 'bin_tally:outOfRange', 'argument 2 (orientationCount)';
    {N, O, 5, 1, X, Y, 0.5, 4, [], 1}, 'bin_tally:wrongClass', 'argument 3 (responseMaps)';
    {3, O, [], 1, X, Y, 0.5, 4, [], 1}, 'bin_tally:tooSmall', 'argument 3';
    {N, O, small, 1, X, Y, 0.5, 4, [], 1}, 'bin_tally:tooSmall', 'cell 3';
    {N, O, wrong, 1, X, Y, 0.5, 4, [], 1}, 'bin_tally:wrongClass', 'cell 2';
    {N, O, shared, 1, X, Y, 0.5, 4, [], 1}, 'bin_tally:sharedData', 'shares its data';
    {N, O, [], -1, X, Y, 0.5, 4, [], 1}, 'bin_tally:outOfRange', 'argument 4 (margin)';
    {N, O, [], 1, NaN, Y, 0.5, 4, [], 1}, 'bin_tally:outOfRange', 'argument 5 (extentX)';
    {N, O, [], 1, X, 3e9, 0.5, 4, [], 1}, 'bin_tally:outOfRange', 'argument 6 (extentY)';
    {N, O, [], 1, X, Y, 0, 4, [], 1}, 'bin_tally:outOfRange', 'argument 7 (binWidth)';
    {N, O, [], 1, X, Y, NaN, 4, [], 1}, 'bin_tally:outOfRange', 'argument 7';
    {N, O, [], 1, X, Y, 0.5, 0, [], 1}, 'bin_tally:outOfRange', 'argument 8 (binCount)';
    {N, O, [], 1, X, Y, 0.5, 5, [], 1}, 'bin_tally:tooSmall', 'argument 9 (bins)';
    {N, O, [], 1, X, Y, 0.5, 4, single([0 0 0 0]), 1}, 'bin_tally:wrongClass', 'argument 9';
    {N, O, [], 1, X, Y, 0.5, 4, [], -1}, 'bin_tally:outOfRange', 'argument 10 (saturationLevel)';
    {N, O, [], 1, X, Y, 0.5, 4, [], {1}}, 'bin_tally:notScalar', 'argument 10'};
  check_bad_calls('bin_tally', cases, @(args) fresh_maps_and_bins(args, grid));
end

function args = fresh_maps_and_bins(args, grid)
  % Placeholders [] for the maps and the bins become fresh ones.
  if isempty(args{3}), args{3} = grid(1); end
  if isempty(args{9}), args{9} = zero_bins(4, 0); end
end

function help_is_found()
  check_help('saturate', 'SATURATE(N, ');
  check_help('bin_tally', 'BIN_TALLY(N, ');
end
