function tests = test_documented_behaviour()
%TEST_DOCUMENTED_BEHAVIOUR  What the help texts say about the less obvious
%   cases, tried on the built plug-ins: when joint_pursuit pools again after
%   an inhibition, what an infinite or NaN floor fraction does, how a value
%   just below one half is rounded, and which positions the steps of
%   mirror-image orientations reach.
  tests = {@pursuit_pools_again_only_under_zero_factors, @equalize_infinite_and_nan_floor, ...
           @rounding_just_below_one_half, @mirror_orientations_reach_rounded_steps};
end

% ---------------------------------------------------------------- helpers

function [ex, ey, ew, R] = pursue(R, masks, K)
  % joint_pursuit with O = 1, L = S = 0, H = 1 on the 30 x 30 maps of R,
  % stamps of ones and a one-row calibration table of weight 1.
  N = numel(R); X = 30; Y = 30; H = 1;
  key = zeros(1, 1); w = ones(1, 1); off = zeros(1, 1);
  eo = zeros(K, 1); ex = zeros(K, 1); ey = zeros(K, 1); ew = zeros(K, 1); eoff = zeros(K, 1);
  common = zeros(X, Y, 'single'); canvases = alloc_map_grid(repmat(X, 1, N), repmat(Y, 1, N), 1);
  joint_pursuit(1, 0, 0, K, N, N, X, Y, R, H, masks, {ones(2*H + 1)}, 1, w, key, off, ...
                eo, ex, ey, ew, eoff, common, canvases);
end

function R = two_peaks(N)
  % N images, each with responses 1 at (10, 10) and 0.6 at (20, 20).
  R = alloc_map_grid(repmat(30, 1, N), repmat(30, 1, N), 1);
  for i = 1:N
    R{i}(10, 10) = 1;
    R{i}(20, 20) = 0.6;
  end
end

function maps = filled(values, cls)
  % Unshared maps holding the columns of VALUES. A column taken out of a
  % matrix may share the matrix's data: each map is forced to a copy.
  maps = cell(columns(values), 1);
  for m = 1:columns(values)
    maps{m} = zeros(rows(values), 1, cls);
    maps{m}(:) = cast(values(:, m), cls);
    maps{m}(1) = maps{m}(1);
  end
end

% ------------------------------------------------------------------ tests

function pursuit_pools_again_only_under_zero_factors()
  % Each row: the mask (5 x 5, H = 1), the image count, K, and the
  % positions x (= y) that the passes select. A factor other than 0 under
  % the winning response changes no total, so the first element is taken
  % again; a 0 under it pools the position again and the second peak wins.
  scaled = 0.5 * ones(5);
  centre_zero = ones(5); centre_zero(3, 3) = 0;
  centre_half = zeros(5); centre_half(3, 3) = 0.5;
  cases = {scaled,      1, 3, [10 10 10];
           scaled,      2, 3, [10 10 10];
           2 * ones(5), 1, 2, [10 10];
           centre_zero, 1, 2, [10 20];
           zeros(5),    2, 2, [10 20];
           centre_half, 1, 3, [10 10 10]};
  for c = 1:rows(cases)
    [mask, N, K, want] = cases{c, :};
    masks = {zeros(5)}; masks{1}(:) = mask;
    R = two_peaks(N);
    [ex, ey, ew] = pursue(R, masks, K);
    if ~isequal(ex', want) || ~isequal(ey', want)
      error('case %d: selected x %s y %s, want %s', c, mat2str(ex'), mat2str(ey'), mat2str(want));
    end
    if any(ew ~= ew(1))
      error('case %d: weights %s differ although the mean did not change', c, mat2str(ew'));
    end
    % Each pass that selected (10, 10) multiplied the responses there by
    % the centre factor once more, in every image.
    passes = sum(want == 10);
    for i = 1:N
      if R{i}(10, 10) ~= single(mask(3, 3) ^ passes)
        error('case %d: response at (10, 10) of image %d is %g after %d passes', c, i, R{i}(10, 10), passes);
      end
    end
  end
end

function equalize_infinite_and_nan_floor()
  % G > 0 (positive maps), G = 0 (maps of zeros) and G < 0 (negative maps),
  % with F = Inf, -Inf and NaN, in both precisions. 'own' is the result of
  % dividing by the local means themselves, taken from F = 0 on the
  % positive maps (and F = -Inf on them for the negated maps).
  X = 9; Y = 8; M = 3;
  rand('state', 3);
  positive = rand(X * Y, M) + 0.25;
  spiked = positive;
  spiked(5, 1) = Inf;  % an infinite value becomes NaN under the divisor Inf
  fns = {@equalize_f32, 'single'; @equalize_f64, 'double'};
  for f = 1:rows(fns)
    [equalize, cls] = fns{f, :};
    own = filled(positive, cls);
    equalize(X, Y, M, 1, 1, 1, own, 0);
    % Each row: the maps, F, and what every value becomes.
    cases = {positive,  Inf,  'zero';
             spiked,    Inf,  'zero';
             -spiked,   -Inf, 'negzero';
             positive,  -Inf, 'own';
             -positive, Inf,  'own';
             positive,  NaN,  'nan';
             zeros(X * Y, M), Inf,  'nan';
             zeros(X * Y, M), -Inf, 'nan'};
    for c = 1:rows(cases)
      [values, F, effect] = cases{c, :};
      maps = filled(values, cls);
      equalize(X, Y, M, 1, 1, 1, maps, F);
      got = [maps{:}];
      finite = isfinite(values);
      switch effect
        case 'zero'
          ok = all(got(finite) == 0 & 1 ./ got(finite) > 0) && all(isnan(got(~finite)));
        case 'negzero'
          ok = all(got(finite) == 0 & 1 ./ got(finite) < 0) && all(isnan(got(~finite)));
        case 'own'
          ok = isequaln(got, [own{:}]);
        case 'nan'
          ok = all(isnan(got(:)));
      end
      if ~ok
        error('%s case %d (F = %g): the values do not all become %s', func2str(equalize), c, F, effect);
      end
    end
  end
end

function rounding_just_below_one_half()
  % floor(v + 0.5) in double: the largest double below 0.5 gives 1, the one
  % below it 0; -0.5 gives 0 and 0.5 gives 1.
  cases = {0.49999999999999994, 1;
           0.4999999999999999,  0;
           0.5,                 1;
           -0.5,                0;
           1.4999999999999998,  1};
  for c = 1:rows(cases)
    [v, want] = cases{c, :};
    % As a count (the rows of mirror_columns) and as an extent read from a
    % vector (saturate): exactly WANT elements are written.
    out = zeros(3, 1, 'single');
    mirror_columns(out, single([7; 8; 9]), v, 1);
    written = sum(out ~= 0);
    R = {zeros(3, 1, 'single')}; R{1}(:) = 1;
    saturate(1, v, 1, 1, 1, R);
    tallied = sum(R{1} ~= 1);
    if written ~= want || tallied ~= want
      error('case %d: %.17g rounds to %d rows in mirror_columns and %d in saturate, want %d', c, v, written, tallied, want);
    end
  end
end

function mirror_orientations_reach_rounded_steps()
  % One spike at (10, 10) in every orientation map; with L = 1 and S = 0 the
  % pooled map of orientation o is positive exactly where a step of -1, 0
  % or +1 along o reaches the spike. The steps are rounded per orientation
  % from cos and sin of o*3.1415926/O.
  X = 20; Y = 20;
  for O = [3 6 8 12]
    R = alloc_map_grid(X, Y, O);
    for o = 1:O
      R{o}(10, 10) = 1;
    end
    P = alloc_map_grid(X, Y, O);
    peak_pool(1, X, Y, O, 1, 0, R, P);
    reach = cell(1, O);
    for o = 0:O-1
      t = (o * 3.1415926) / O;
      steps = [-1 0 1];
      d = [floor(cos(t) * steps + 0.5); floor(sin(t) * steps + 0.5)];
      want = false(X, Y);
      for s = 1:3
        want(10 - d(1, s), 10 - d(2, s)) = true;
      end
      if ~isequal(P{o + 1} > 0, want)
        error('O = %d, orientation %d: pooled spike at %s', O, o, mat2str(find(P{o + 1} > 0)'));
      end
      reach{o + 1} = d;
    end
    % Orientations o and O - o are mirror images; their step +1 displacements
    % are mirror images, except for 60 and 120 degrees (O a multiple of 3)
    % and 30 and 150 degrees (O a multiple of 6).
    for o = 1:floor((O - 1) / 2)
      a = reach{o + 1}(:, 3); b = reach{O - o + 1}(:, 3);
      mirrored = isequal(b, [-a(1); a(2)]);
      odd_angle = any(o * [3 6] == O);
      if mirrored == odd_angle
        error('O = %d: orientations %d and %d reach %s and %s with step +1', O, o, O - o, mat2str(a'), mat2str(b'));
      end
    end
  end
end
