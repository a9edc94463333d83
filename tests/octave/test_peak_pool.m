function tests = test_peak_pool()
%TEST_PEAK_POOL  peak_pool loaded from build/mex: fixtures, a literal
%   reference on random cases, a realistic call, and the bad calls.
  tests = {@known_answers, @images_of_different_sizes_match_reference, @no_images, ...
           @realistic_call_matches_reference, @bad_calls_raise_and_write_nothing, @help_is_found};
end

function R = random_grid(X, Y, O, seed)
  rand('seed', seed);
  R = alloc_map_grid(X, Y, O);
  for k = 1:numel(R)
    % Quarter steps make ties common; a few NaN and -0 values as well.
    R{k}(:) = single(round(rand(size(R{k})) * 16) / 4 - 1);
    if numel(R{k}) > 4
      R{k}(2) = NaN; R{k}(3) = -0;
    end
  end
end

function known_answers()
  % One peak of 5 in orientation 1 (of 4) at (4, 4); L = 1 reaches (3,3) and
  % (5,5) along the diagonal, S = 1 reaches orientations 0 and 2.
  R = alloc_map_grid(7, 7, 4);
  R{2}(4, 4) = 5;
  P = alloc_map_grid(7, 7, 4);
  peak_pool(1, 7, 7, 4, 1, 1, R, P);
  want = zeros(7, 7, 'single'); want([3 4 5], [3 4 5]) = 0; want(sub2ind([7 7], [3 4 5], [3 4 5])) = 5;
  assert_bits(P{2}, want, 'orientation 1');
  % Orientations 0 and 2 see the peak through the shift, orientation 0 along x.
  w0 = zeros(7, 7, 'single'); w0([3 4 5], 4) = 5;
  assert_bits(P{1}, w0, 'orientation 0');
  assert_bits(P{4}, zeros(7, 7, 'single'), 'orientation 3 is out of reach');
  % L = S = 0 copies, except NaN, which becomes -1e10.
  R = alloc_map_grid(3, 2, 1); R{1}(:) = single([1 NaN -0 4 -2e10 6]);
  P = alloc_map_grid(3, 2, 1);
  peak_pool(1, 3, 2, 1, 0, 0, R, P);
  assert_bits(P{1}, reshape(single([1 -1e10 -0 4 -1e10 6]), 3, 2), 'L = S = 0');
  % A constant map pools to itself.
  R = alloc_map_grid([5 5], [6 6], 3); for k = 1:numel(R), R{k}(:) = 2.5; end
  P = alloc_map_grid([5 5], [6 6], 3);
  peak_pool(2, [5 5], [6 6], 3, 2, 3, R, P);
  for k = 1:numel(P), assert_bits(P{k}, repmat(single(2.5), 5, 6), 'constant'); end
end

function images_of_different_sizes_match_reference()
  cases = {  % X, Y, O, L, S
    [9 1 4], [7 1 6], 6, 2, 1;
    [5 8], [6 3], 4, 1, 4;
    [12], [10], 8, 3, 1;
    [3 0 4], [4 5 -1], 1, 1, 1};
  for c = 1:size(cases, 1)
    [X, Y, O, L, S] = cases{c, :};
    N = numel(X);
    R = random_grid(X, Y, O, c);
    % Pooled maps larger than needed: the elements beyond X*Y keep their value.
    P = cell(N, O);
    for k = 1:numel(P)
      i = mod(k - 1, N) + 1;
      P{k} = repmat(single(77), max(X(i), 0) * max(Y(i), 0) + 2, 1);
    end
    want = ref_peak_pool(N, X, Y, O, L, S, R, P);
    peak_pool(N, X, Y, O, L, S, R, P);
    assert_bits(P, want, sprintf('case %d', c));
  end
end

function no_images()
  P = {single([1 2 3])};
  peak_pool(0, [], [], 4, 1, 1, {}, P);
  assert_bits(P{1}, single([1 2 3]), 'untouched');
end

function realistic_call_matches_reference()
  N = 20; X = repmat(150, 1, N); Y = repmat(150, 1, N); O = 16; L = 3; S = 1;
  R = random_grid(X, Y, O, 99);
  P = alloc_map_grid(X, Y, O);
  peak_pool(N, X, Y, O, L, S, R, P);
  for i = [1 7 20]
    want = ref_pool_vectorised(150, 150, O, L, S, R(i, :));
    assert_bits(P(i, :), want, sprintf('image %d', i));
  end
end

function bad_calls_raise_and_write_nothing()
  X = [4 5]; Y = [5 4]; O = 2;
  R = random_grid(X, Y, O, 5);
  shared = alloc_map_grid(X, Y, O); shared{3} = shared{1};
  small = alloc_map_grid(X, Y, O); small{2} = zeros(19, 1, 'single');
  wrong = alloc_map_grid(X, Y, O); wrong{4} = zeros(20, 1);
  cases = {  % arguments, identifier, text the message names
    {2, X, Y, O, 1, 1, R}, 'peak_pool:notEnoughInputs', 'pooledMaps';
    {-1, X, Y, O, 1, 1, R, []}, 'peak_pool:outOfRange', 'argument 1 (imageCount)';
    {3, X, Y, O, 1, 1, R, []}, 'peak_pool:tooSmall', 'argument 2 (extentsX)';
    {2, single(X), Y, O, 1, 1, R, []}, 'peak_pool:wrongClass', 'argument 2 (extentsX)';
    {2, [Inf 4], Y, O, 1, 1, R, []}, 'peak_pool:outOfRange', 'entry 1';
    {2, X, Y, 0, 1, 1, R, []}, 'peak_pool:outOfRange', 'argument 4 (orientationCount)';
    {2, X, Y, O, [1 1], 1, R, []}, 'peak_pool:notScalar', 'argument 5 (positionShiftLimit)';
    {2, X, Y, O, 1, 3, R, []}, 'peak_pool:outOfRange', 'argument 6 (orientationShiftLimit)';
    {2, X, Y, O, 'a', 1, R, []}, 'peak_pool:notScalar', 'argument 5';
    {2, X, Y, O, 1, 1, 5, []}, 'peak_pool:wrongClass', 'argument 7 (responseMaps)';
    {2, X, Y, O, 1, 1, R, cell(2, 1)}, 'peak_pool:tooSmall', 'argument 8 (pooledMaps)';
    {2, X, Y, O, 1, 1, R, small}, 'peak_pool:tooSmall', 'cell 2';
    {2, X, Y, O, 1, 1, R, wrong}, 'peak_pool:wrongClass', 'cell 4';
    {2, X, Y, O, 1, 1, R, R}, 'peak_pool:sharedData', 'shares its data';
    {2, X, Y, O, 1, 1, R, shared}, 'peak_pool:sharedData', 'cell 3';
    {2, X, Y, O, 1, 1, R, repmat({zeros(4, 5, 'single')}, 2, 2)}, 'peak_pool:sharedData', 'pooledMaps';
    {2, X, Y, O, 1e10, 1, R, []}, 'peak_pool:outOfRange', 'positionShiftLimit'};
  check_bad_calls('peak_pool', cases, @(args) fresh_pooled(args, X, Y, O));
  check_no_outputs('peak_pool', {2, X, Y, O, 1, 1, R, alloc_map_grid(X, Y, O)});
end

function args = fresh_pooled(args, X, Y, O)
  % A placeholder [] for the pooled maps becomes a fresh grid.
  if isempty(args{end}) && numel(args) == 8
    args{8} = alloc_map_grid(X, Y, O);
  end
end

function help_is_found()
  check_help('peak_pool', 'PEAK_POOL(N, EXTENTSX');
end
