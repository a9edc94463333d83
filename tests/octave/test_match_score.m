function tests = test_match_score()
%TEST_MATCH_SCORE  match_score loaded from build/mex: the search region, ties,
%   displaced elements, a literal reference on random cases, a realistic
%   call, and the bad calls.
  tests = {@search_regions, @first_peak_in_scan_order, @displaced_outside_subtracts_offset, ...
           @no_peak_gives_zero_position, @random_cases_match_reference, ...
           @realistic_call_matches_reference, @bad_calls_raise_and_write_nothing, @help_is_found};
end

function [S, s, px, py] = outputs(X, Y, fill)
  % Score maps of the given extents filled with FILL, and the peak vectors.
  N = numel(X);
  S = alloc_map_grid(X, Y, 1);
  for i = 1:N
    S{i}(:) = fill;
  end
  s = zeros(N, 1, 'single'); s(:) = 55;
  px = zeros(N, 1); px(:) = 55;
  py = zeros(N, 1); py(:) = 55;
end

function search_regions()
  % One unit element on a pooled map holding its own linear index: the score
  % map equals the pooled map inside the region, keeps NaN outside, and the
  % peak is the region's last position (the largest index).
  cases = {  % X, Y, f, x range, y range
    100, 101, 0.3, [20 80], [20 81];
    7, 7, 0.25, [2 5], [2 5];
    100, 101, 0, [50 50], [51 51];
    10, 12, -0.01, [5 5], [6 6];   % a small negative f keeps the centre
    };
  for c = 1:size(cases, 1)
    [X, Y, f, xr, yr] = cases{c, :};
    P = alloc_map_grid(X, Y, 1);
    P{1}(:) = single(1:X*Y);
    [S, s, px, py] = outputs(X, Y, NaN);
    match_score(1, X, Y, 1, 1, 0, 0, 0, 1, 0, P, S, s, px, py, f);
    want = nan(X, Y, 'single');
    want(xr(1):xr(2), yr(1):yr(2)) = P{1}(xr(1):xr(2), yr(1):yr(2));
    assert_bits(S{1}, want, sprintf('case %d', c));
    assert_bits([px py], [xr(2) yr(2)], sprintf('case %d peak', c));
    assert_bits(s, P{1}(xr(2), yr(2)), sprintf('case %d peak score', c));
  end
  % f <= -0.5: every region empty, nothing written, the peak is -1e10 at (0, 0).
  for f = [-0.5 -0.75 -3]
    P = alloc_map_grid([10 11], [10 11], 1);
    [S, s, px, py] = outputs([10 11], [10 11], 3);
    match_score(2, [10 11], [10 11], 1, 1, 0, 0, 0, 1, 0, P, S, s, px, py, f);
    assert_bits(S, {repmat(single(3), 10, 10); repmat(single(3), 11, 11)}, 'empty region');
    assert_bits(s, single([-1e10; -1e10]), 'empty region peak');
    assert_bits([px py], zeros(2, 2), 'empty region position');
  end
end

function first_peak_in_scan_order()
  P = alloc_map_grid(10, 10, 1);
  P{1}(5, 9) = 3; P{1}(5, 7) = 3; P{1}(6, 2) = 3; P{1}(1, 1) = NaN;
  [S, s, px, py] = outputs(10, 10, 0);
  match_score(1, 10, 10, 1, 1, 0, 0, 0, 1, 0, P, S, s, px, py, 0.45);
  assert_bits([px py], [5 7], 'tie');
  assert_bits(s, single(3), 'tie score');
end

function displaced_outside_subtracts_offset()
  % 10 x 10, the whole image searched; the element looks 3 along x, so for
  % x >= 8 it lies outside and subtracts its offset alone. A second element
  % is displaced by the largest 32-bit value: outside everywhere, no wrap.
  P = alloc_map_grid(10, 10, 2);
  P{2}(:) = 2;
  [S, s, px, py] = outputs(10, 10, 0);
  match_score(1, 10, 10, 2, 2, [1 0], [3 2147483647], [0 0], [1.5 1], [0.25 0.5], P, S, s, px, py, 0.45);
  want = repmat(single(2.25), 10, 10);
  want(8:10, :) = -0.75;
  assert_bits(S{1}, want, 'displaced');
  assert_bits([px py], [1 1], 'displaced peak');
end

function no_peak_gives_zero_position()
  % Every score exactly -1e10, below it, or NaN: -1e10 at (0, 0).
  for offset = [1e10 3e10 NaN]
    P = alloc_map_grid(6, 6, 1);
    [S, s, px, py] = outputs(6, 6, 0);
    match_score(1, 6, 6, 1, 1, 0, 0, 0, 0, offset, P, S, s, px, py, 0.2);
    assert_bits(s, single(-1e10), sprintf('offset %g', offset));
    assert_bits([px py], [0 0], sprintf('offset %g position', offset));
  end
end

function [P, orient, dx, dy, w, c] = random_case(X, Y, O, K, seed)
  rand('seed', seed);
  P = alloc_map_grid(X, Y, O);
  for k = 1:numel(P)
    % Quarter steps make ties common; some NaN and -0 as well.
    P{k}(:) = single(round(rand(size(P{k})) * 16) / 4 - 1);
    if numel(P{k}) > 4
      P{k}(2) = NaN; P{k}(3) = -0;
    end
  end
  orient = zeros(1, K); dx = zeros(1, K); dy = zeros(1, K); w = zeros(1, K); c = zeros(1, K);
  orient(:) = floor(rand(1, K) * O) + (rand(1, K) > 0.5) * 0.25;
  dx(:) = round((rand(1, K) - 0.5) * 12 * 2) / 2;   % half steps test the rounding
  dy(:) = round((rand(1, K) - 0.5) * 12 * 2) / 2;
  w(:) = rand(1, K) * 2 - 0.5;
  c(:) = rand(1, K) / 3;
end

function random_cases_match_reference()
  cases = {  % X, Y, O, K, f
    [11 8 20], [9 14 5], 3, 6, 0.3;
    [12], [10], 8, 0, 0.25;
    [30 7], [25 40], 4, 12, 0.4;
    [9 15], [9 6], 2, 5, -0.2;
    [5 0 -4], [5 3 6], 2, 3, -0.5};
  for n = 1:size(cases, 1)
    [X, Y, O, K, f] = cases{n, :};
    N = numel(X);
    [P, orient, dx, dy, w, c] = random_case(X, Y, O, K, n);
    [S, s, px, py] = outputs(X, Y, 77);
    % Score maps larger than needed: the extra elements keep their value.
    for i = 1:N
      extra = zeros(max(X(i), 0) * max(Y(i), 0) + 2, 1, 'single');
      extra(:) = 77;
      S{i} = extra;
    end
    [wantS, wantScore, wantX, wantY] = ref_match_score(N, X, Y, O, K, orient, dx, dy, w, c, P, S, s, px, py, f);
    match_score(N, X, Y, O, K, orient, dx, dy, w, c, P, S, s, px, py, f);
    assert_bits(S, wantS, sprintf('case %d scores', n));
    assert_bits(s, wantScore, sprintf('case %d peak score', n));
    assert_bits([px py], [wantX wantY], sprintf('case %d peak position', n));
    % The vectorised reference used for the realistic call agrees.
    for i = 1:N
      Xi = X(i); Yi = Y(i);
      [xs, xe] = ref_match_score_region(Xi, f); [ys, ye] = ref_match_score_region(Yi, f);
      if xs <= xe && ys <= ye
        [m, best, bx, by] = ref_match_score_vectorised(Xi, Yi, N, i, orient(1:K), dx, dy, w, c, P, wantS{i}, f);
        assert_bits(m, wantS{i}, 'vectorised reference');
        assert_bits([best bx by], [wantScore(i) wantX(i) wantY(i)], 'vectorised peak');
      end
    end
  end
end

function realistic_call_matches_reference()
  N = 10; X = repmat(300, 1, N); Y = repmat(300, 1, N); O = 16; K = 50; f = 0.4;
  [P, orient, dx, dy, w, c] = random_case(X, Y, O, K, 42);
  dx(:) = round((rand(1, K) - 0.5) * 80);   % up to 40 away: outside at the region's edges
  dy(:) = round((rand(1, K) - 0.5) * 80);
  [S, s, px, py] = outputs(X, Y, 77);
  match_score(N, X, Y, O, K, orient, dx, dy, w, c, P, S, s, px, py, f);
  for i = 1:N
    [m, best, bx, by] = ref_match_score_vectorised(300, 300, N, i, orient, dx, dy, w, c, P, repmat(single(77), 300, 300), f);
    assert_bits(S{i}, m, sprintf('image %d scores', i));
    assert_bits([s(i) px(i) py(i)], [best bx by], sprintf('image %d peak', i));
  end
end

function bad_calls_raise_and_write_nothing()
  X = [11 8]; Y = [9 14]; O = 2;
  P = alloc_map_grid(X, Y, O);
  shared = alloc_map_grid(X, Y, 1); shared{1} = shared{2};
  small = alloc_map_grid(X, Y, 1); small{2} = zeros(111, 1, 'single');
  wrong = alloc_map_grid(X, Y, O); wrong{4} = zeros(112, 1);
  nomap = alloc_map_grid(X, Y, O); nomap{3} = zeros(0, 0, 'single');
  o = [0 1 0.5]; d = [0 1 -1]; w = [1 1 1]; c = [0 0 0];
  cases = {  % arguments (a trailing [] stands for the four outputs), identifier, mention
    {2, X, Y, O, 3, o, d, d, w, c, P}, 'match_score:notEnoughInputs', 'scoreMaps';
    {-1, X, Y, O, 3, o, d, d, w, c, P, []}, 'match_score:outOfRange', 'argument 1 (imageCount)';
    {2, X, Y, 0, 3, o, d, d, w, c, P, []}, 'match_score:outOfRange', 'argument 4 (orientationCount)';
    {2, X, Y, O, -1, o, d, d, w, c, P, []}, 'match_score:outOfRange', 'argument 5 (elementCount)';
    {2, X, Y, O, 4, o, d, d, w, c, P, []}, 'match_score:tooSmall', 'argument 6 (elementOrientation)';
    {2, X, Y, O, 3, [0 2 1], d, d, w, c, P, []}, 'match_score:outOfRange', 'entry 2';
    {2, X, Y, O, 3, [0 1 -0.6], d, d, w, c, P, []}, 'match_score:outOfRange', 'elementOrientation';
    {2, X, Y, O, 3, o, [0 NaN 0], d, w, c, P, []}, 'match_score:outOfRange', 'argument 7 (elementDx)';
    {2, X, Y, O, 3, o, d, [0 0 3e9], w, c, P, []}, 'match_score:outOfRange', 'argument 8 (elementDy)';
    {2, X, Y, O, 3, o, d, d, single(w), c, P, []}, 'match_score:wrongClass', 'argument 9 (elementWeight)';
    {2, X, Y, O, 3, o, d, d, w, [0 0], P, []}, 'match_score:tooSmall', 'argument 10 (elementOffset)';
    {2, [11 Inf], Y, O, 3, o, d, d, w, c, P, []}, 'match_score:outOfRange', 'entry 2';
    {2, int32(X), Y, O, 3, o, d, d, w, c, P, []}, 'match_score:wrongClass', 'argument 2 (extentsX)';
    {2, X, Y, O, 3, o, d, d, w, c, 5, []}, 'match_score:wrongClass', 'argument 11 (pooledMaps)';
    {2, X, Y, O, 3, o, d, d, w, c, P(:, 1), []}, 'match_score:tooSmall', 'argument 11 (pooledMaps)';
    {2, X, Y, O, 3, o, d, d, w, c, wrong, []}, 'match_score:wrongClass', 'cell 4';
    {2, X, Y, O, 3, o, d, d, w, c, nomap, []}, 'match_score:missingCell', 'cell 3, is empty';
    {2, X, Y, O, 3, o, d, d, w, c, P, [], 0.5}, 'match_score:outOfRange', 'argument 16 (searchFraction)';
    {2, X, [9 0], O, 3, o, d, d, w, c, P, [], 0.3}, 'match_score:outOfRange', 'image 2';
    {2, X, Y, O, 3, o, d, d, w, c, P, [], NaN}, 'match_score:outOfRange', 'searchFraction';
    {2, X, Y, O, 3, o, d, d, w, c, P, [], [0.1 0.2]}, 'match_score:notScalar', 'searchFraction';
    {2, X, Y, O, 3, o, d, d, w, c, P, small}, 'match_score:tooSmall', 'argument 12 (scoreMaps), cell 2';
    {2, X, Y, O, 3, o, d, d, w, c, P, shared}, 'match_score:sharedData', 'scoreMaps';
    {2, X, Y, O, 3, o, d, d, w, c, P, P}, 'match_score:sharedData', 'shares its data';
    {2, X, Y, O, 3, o, d, d, w, c, P, [], 0.3, 'peakScoreDouble'}, 'match_score:wrongClass', 'argument 13 (peakScore)';
    {2, X, Y, O, 3, o, d, d, w, c, P, [], 0.3, 'peakXIsExtents'}, 'match_score:sharedData', 'argument 2 (extentsX)';
    {2, X, Y, O, 3, o, d, d, w, c, P, [], 0.3, 'peakYShort'}, 'match_score:tooSmall', 'argument 15 (peakY)'};
  check_bad_calls('match_score', cases, @(given) make_outputs(given, X, Y));
  check_no_outputs('match_score', make_outputs({2, X, Y, O, 3, o, d, d, w, c, P, []}, X, Y));
end

function args = make_outputs(given, X, Y)
  % given: the first 11 arguments, then score maps ([] for fresh ones), then
  % optionally f and a named spoiling of the peak vectors; fewer than 12
  % arguments are a call that is short of some.
  if numel(given) < 12
    args = given;
    return;
  end
  args = given(1:11);
  if isempty(given{12})
    args{12} = alloc_map_grid(X, Y, 1);
  else
    args{12} = given{12};
  end
  args{13} = zeros(2, 1, 'single'); args{14} = zeros(2, 1); args{15} = zeros(2, 1);
  args{16} = 0.3;
  if numel(given) >= 13
    args{16} = given{13};
  end
  if numel(given) >= 14
    switch given{14}
      case 'peakScoreDouble', args{13} = zeros(2, 1);
      case 'peakXIsExtents', args{14} = args{2};
      case 'peakYShort', args{15} = zeros(1, 1);
    end
  end
end

function help_is_found()
  check_help('match_score', 'MATCH_SCORE(N, EXTENTSX');
end
