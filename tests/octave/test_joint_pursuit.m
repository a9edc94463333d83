function tests = test_joint_pursuit()
%TEST_JOINT_PURSUIT  joint_pursuit loaded from build/mex: random calls against
%   the literal reference, a realistic call, known answers of the calibration
%   and of images and elements without positive responses, the interior, and
%   the bad calls.
  tests = {@random_calls_match_literal_reference, @realistic_call_matches_reference, ...
           @calibration_known_answers, @interior_bounds, @images_without_positive_response, ...
           @element_without_positive_response_is_selected_again, @second_call_starts_from_inhibited_responses, ...
           @bad_calls_raise_and_write_nothing, @help_is_found};
end

function names = written_names()
  names = {'responseMaps', 'elementOrientation', 'elementX', 'elementY', 'elementWeight', ...
           'elementOffset', 'commonCanvas', 'canvases'};
end

function got = written(a)
  got = {a{9}, a{17:23}};
end

% Runs the reference (literal or vectorised) and the plug-in on the same
% arguments and compares every written array bit for bit; returns the
% arguments as the plug-in left them.
function a = check_against_reference(a, what, style)
  want = cell(1, 8);
  [want{:}] = ref_joint_pursuit(a{:}, style);
  want = bits(want);          % a snapshot: the plug-in writes in place
  inputs = bits(a([1:8 10:16]));
  joint_pursuit(a{:});
  got = bits(written(a));
  names = written_names();
  for k = 1:8
    if ~isequal(got{k}, want{k})
      error('%s: %s differs from the %s reference', what, names{k}, style);
    end
  end
  if ~isequal(bits(a([1:8 10:16])), inputs)
    error('%s: an input that is only read changed', what);
  end
end

% Arguments of a call with random responses (quarter steps from -1 to 3 with
% a NaN and a -0 in every map), masks of exact zeros near the element for
% orientations within 1 and other factors (0.25 .. 2, some -0) elsewhere,
% random stamps and calibration rows; every array EXTRA elements larger than
% needed, filled with sentinels, and a response cell array of c.Rr rows.
function a = random_call(c, seed)
  rand('seed', seed); randn('seed', seed);
  O = c.O; N = c.N; X = c.X; Y = c.Y; h = c.h; K = c.K; T = c.T; extra = c.extra;
  RM = cell(c.Rr, O);
  for i = 1:N
    for o = 1:O
      m = zeros(X*Y + extra, 1, 'single');
      m(:) = single(round(rand(X*Y + extra, 1) .^ c.skew * 16) / 4 - 1);
      m(3) = NaN; m(5) = -0;
      RM{i, o} = m;
    end
  end
  side = 4*h + 1;
  [dx, dy] = ndgrid(-2*h:2*h, -2*h:2*h);
  factors = [0.5 0.25 1 0.75 -0 2];
  masks = cell(O, O);
  for a_ = 0:O-1
    for b = 0:O-1
      m = zeros(side*side + extra, 1);
      m(:) = factors(floor(rand(side*side + extra, 1) * numel(factors)) + 1);
      if min(mod(a_ - b, O), mod(b - a_, O)) <= 1
        m(abs(dx(:)) <= c.zeroRadius & abs(dy(:)) <= c.zeroRadius) = 0;
      end
      masks{a_ + 1, b + 1} = m;
    end
  end
  stamps = cell(1, O);
  for o = 1:O
    stamps{o} = zeros((2*h + 1)^2 + extra, 1);
    stamps{o}(:) = randn((2*h + 1)^2 + extra, 1);
  end
  key = zeros(T + extra, 1);
  key(1:T) = sort(c.keys(1) + round(rand(T, 1) * 8) / 8 * (c.keys(2) - c.keys(1)));
  key(T+1:end) = -5;   % beyond T: never read
  w = zeros(T + extra, 1); w(:) = randn(T + extra, 1);
  off = zeros(T + extra, 1); off(:) = randn(T + extra, 1);
  ev = cell(1, 5);
  for k = 1:5
    ev{k} = zeros(K + extra, 1); ev{k}(:) = 42;
  end
  common = zeros(X*Y + extra, 1, 'single'); common(:) = 9;
  canvases = cell(1, N);
  for i = 1:N
    canvases{i} = zeros(X*Y + extra, 1, 'single'); canvases{i}(:) = 9;
  end
  a = {O, c.L, c.S, K, c.Rr, N, X, Y, RM, h, masks, stamps, T, w, key, off, ev{:}, common, canvases};
end

function c = call_case(O, L, S, K, N, Rr, X, Y, h, T, extra, zeroRadius, keys, skew)
  c = struct('O', O, 'L', L, 'S', S, 'K', K, 'N', N, 'Rr', Rr, 'X', X, 'Y', Y, 'h', h, 'T', T, ...
             'extra', extra, 'zeroRadius', zeroRadius, 'keys', keys, 'skew', skew);
end

function random_calls_match_literal_reference()
  cases = {  % O, L, S, K, N, Rr, X, Y, h, T, extra, zero radius, key range, skew
    call_case(4, 1, 1, 6, 3, 4, 20, 18, 2, 5, 2, 1, [0 3], 1);
    call_case(6, 2, 1, 8, 2, 2, 22, 17, 2, 1, 0, 2, [1 2], 1);      % T = 1
    call_case(3, 0, 3, 10, 4, 5, 9, 12, 1, 3, 1, 0, [0.5 2.5], 2);  % S = O, L = 0
    call_case(1, 2, 1, 7, 2, 3, 14, 11, 1, 6, 0, 1, [0 3], 3);      % O = 1, Y = 2L + 2h + 3
    call_case(5, 1, 2, 12, 1, 1, 11, 16, 3, 8, 1, 3, [-1 1.5], 4);  % X = 2L + 2h + 3
    call_case(2, 0, 0, 5, 3, 3, 5, 7, 0, 4, 2, 0, [1.5 3], 1)};     % h = 0, means below the first key
  for k = 1:numel(cases)
    a = random_call(cases{k}, k);
    % The vectorised reference, used for the realistic call, agrees as well.
    check_against_reference(a, sprintf('case %d', k), 'vectorised');
    a = random_call(cases{k}, k);
    a = check_against_reference(a, sprintf('case %d', k), 'literal');
    K = cases{k}.K;
    if any(a{17}(K+1:end) ~= 42) || any(a{22}(cases{k}.X * cases{k}.Y + 1:end) ~= 9)
      error('case %d: entries beyond K or X*Y changed', k);
    end
  end
end

function realistic_call_matches_reference()
  % 20 images of 120 x 120, 16 orientations, L = 3, S = 1, h = 7, K = 50,
  % masks with exact zeros around the element and other factors elsewhere,
  % Gabor-like stamps and a calibration table of 50 rows (one key repeated).
  N = 20; X = 120; Y = 120; O = 16; L = 3; S = 1; h = 7; K = 50; T = 50;
  rand('seed', 7);
  RM = cell(N, O);
  for k = 1:numel(RM)
    RM{k} = zeros(X, Y, 'single');
    RM{k}(:) = single(rand(X, Y) .^ 2 * 3 - 0.2);
  end
  [dx, dy] = ndgrid(-2*h:2*h, -2*h:2*h);
  masks = cell(O, O);
  for a = 0:O-1
    for b = 0:O-1
      d = min(mod(a - b, O), mod(b - a, O));
      m = zeros(4*h + 1);
      m(:) = 1 - exp(-(dx(:).^2 + dy(:).^2) / (2 * h^2)) / (1 + d);
      if d <= 1
        m(abs(dx) <= 3 & abs(dy) <= 3) = 0;
      end
      masks{a + 1, b + 1} = m;
    end
  end
  [sx, sy] = ndgrid(-h:h, -h:h);
  stamps = cell(1, O);
  for o = 0:O-1
    theta = o * pi / O;
    stamps{o + 1} = zeros(2*h + 1);
    stamps{o + 1}(:) = cos(0.8 * (-sin(theta) * sx(:) + cos(theta) * sy(:))) .* exp(-(sx(:).^2 + sy(:).^2) / h^2);
  end
  key = zeros(T, 1); key(:) = linspace(2.2, 2.9, T); key(20) = key(19);
  w = zeros(T, 1); w(:) = log(1 + key) * 3;
  off = zeros(T, 1); off(:) = -key.^2 / 2;
  ev = cell(1, 5);
  for k = 1:5
    ev{k} = zeros(K, 1);
  end
  common = zeros(X, Y, 'single');
  canvases = alloc_map_grid(repmat(X, 1, N), repmat(Y, 1, N), 1);
  a = {O, L, S, K, N, N, X, Y, RM, h, masks, stamps, T, w, key, off, ev{:}, common, canvases};
  a = check_against_reference(a, 'realistic call', 'vectorised');
  % Every image showed elements, and the weights were interpolated, not copied.
  if any(cellfun(@(c) ~any(c(:) > 0), a{23})) || numel(unique(a{20})) < K / 2
    error('the realistic call does not exercise what it should');
  end
end

% One image, one orientation, L = S = h = 0 on a 3 x 3 map: the interior is
% the single position (2, 2), whose response is the element's mean.
function [weight, offset, a] = one_element(m, key, wt, off)
  R = {zeros(3, 3, 'single')}; R{1}(2, 2) = m;
  T = numel(key);
  k = zeros(T, 1); k(:) = key; w = zeros(T, 1); w(:) = wt; f = zeros(T, 1); f(:) = off;
  masks = {zeros(1)}; stamps = {ones(1)};
  a = {1, 0, 0, 1, 1, 1, 3, 3, R, 0, masks, stamps, T, w, k, f, zeros(1, 1), zeros(1, 1), zeros(1, 1), ...
       zeros(1, 1), zeros(1, 1), zeros(3, 3, 'single'), {zeros(3, 3, 'single')}};
  joint_pursuit(a{:});
  weight = a{20}; offset = a{21};
end

function calibration_known_answers()
  cases = {  % mean, keys, weights, offsets, expected weight, expected offset
    1.5, [0 1 2], [0 10 20], [0 -1 -2], 15, -1.5;
    0.25, [0 1 2], [0 10 20], [0 -1 -2], 2.5, -0.25;
    2, [0 1 2], [0 10 20], [0 -1 -2], 20, -2;
    7, [0 1 2], [0 10 20], [0 -1 -2], 20, -2;
    1, [0 1 2], [0 10 20], [0 -1 -2], 10, -1;
    1, [5], [3], [4], 3, 4;                           % T = 1
    9, [5], [3], [4], 3, 4;
    1, [0 1 1 2], [0 10 30 40], [0 1 3 4], 30, 3;     % the highest row holding the key
    1.5, [0 1 1 2], [0 10 30 40], [0 1 3 4], 35, 3.5;
    0.5, [1 2], [5 6], [-7 8], 5, -7;                 % below the first key: row 0
    -1, [0 1 2], [0 10 20], [0 -1 -2], 0, 0};         % negative mean, below the first key
  for c = 1:size(cases, 1)
    [m, key, w, off, ww, wo] = cases{c, :};
    [weight, offset, a] = one_element(m, key, w, off);
    if weight ~= ww || offset ~= wo
      error('case %d: mean %g gives weight %.17g and offset %.17g', c, m, weight, offset);
    end
    % The element is drawn with intensity sqrt(mean) into both canvases and
    % removed by the zero mask; a negative mean draws and removes nothing.
    if m > 0
      want = single(sqrt(double(single(m))));
      assert_bits({a{22}(2, 2), a{23}{1}(2, 2), a{9}{1}(2, 2)}, {want, want, single(0)}, sprintf('case %d', c));
    else
      assert_bits({a{22}, a{23}{1}, a{9}{1}(2, 2)}, {zeros(3, 3, 'single'), zeros(3, 3, 'single'), single(m)}, ...
                  sprintf('case %d', c));
    end
  end
end

function interior_bounds()
  % L = 2, h = 3, X = 20: x from 7 to 14; Y = 13 = 2L + 2h + 3: the single row y = 7.
  c = call_case(3, 2, 1, 25, 2, 2, 20, 13, 3, 3, 0, 1, [0 3], 1);
  a = random_call(c, 21);
  a = check_against_reference(a, 'interior', 'literal');
  if any(a{18} < 7 | a{18} > 14) || any(a{19} ~= 7)
    error('an element outside the interior: x %s, y %s', mat2str(a{18}'), mat2str(a{19}'));
  end
  if numel(unique(a{18})) < 4
    error('the elements do not spread over the interior');
  end
end

function images_without_positive_response()
  % Image 2 is negative or zero everywhere: no stamp, no inhibition.
  c = call_case(4, 1, 1, 6, 2, 2, 16, 16, 2, 3, 0, 2, [0 3], 1);
  a = random_call(c, 5);
  for o = 1:4
    a{9}{2, o}(:) = -abs(a{9}{2, o}(:));
  end
  before = bits(a{9}(2, :));
  a = check_against_reference(a, 'negative image', 'literal');
  assert_bits(a{9}(2, :), before, 'responses of image 2');
  assert_bits(a{23}{2}, zeros(16 * 16, 1, 'single'), 'canvas of image 2');
  if ~any(a{23}{1} > 0)
    error('image 1 shows no element');
  end
end

function element_without_positive_response_is_selected_again()
  % Every pooled response is negative: each pass selects the same element,
  % with the same weight and offset, and nothing is drawn or inhibited.
  c = call_case(3, 1, 1, 5, 2, 2, 12, 12, 1, 3, 0, 1, [-2 0], 1);
  a = random_call(c, 8);
  for k = 1:numel(a{9})
    a{9}{k}(:) = -1 - abs(a{9}{k}(:));
  end
  a{9}{2, 3}(40) = -0.5;
  before = bits(a{9});
  a = check_against_reference(a, 'negative element', 'literal');
  e = [a{17} a{18} a{19} a{20} a{21}];
  if any(any(e ~= repmat(e(1, :), 5, 1)))
    error('the passes did not select the same element: %s', mat2str(e));
  end
  assert_bits(a{9}, before, 'responses');
  assert_bits({a{22}, a{23}{:}}, {zeros(144, 1, 'single'), zeros(144, 1, 'single'), zeros(144, 1, 'single')}, 'canvases');
end

function second_call_starts_from_inhibited_responses()
  c = call_case(4, 1, 1, 4, 2, 2, 16, 15, 2, 3, 0, 2, [0 3], 1);
  a = random_call(c, 13);
  a = check_against_reference(a, 'first call', 'literal');
  first = bits({a{18}, a{19}});
  a = check_against_reference(a, 'second call', 'literal');
  if isequal(bits({a{18}, a{19}}), first)
    error('the second call placed the same elements again');
  end
end

function bad_calls_raise_and_write_nothing()
  c = call_case(2, 1, 1, 3, 2, 2, 12, 12, 1, 3, 0, 1, [0 3], 1);
  good = random_call(c, 3);
  cases = {  % argument number (0: drop the last), new value, identifier, text the message names
    0, [], 'joint_pursuit:notEnoughInputs', 'canvases';
    3, 3, 'joint_pursuit:outOfRange', 'argument 3 (orientationShiftLimit)';
    4, 'a', 'joint_pursuit:notScalar', 'argument 4 (elementCount)';
    5, 1, 'joint_pursuit:outOfRange', 'argument 5 (responseRows)';
    7, 6, 'joint_pursuit:outOfRange', 'argument 7 (extentX)';
    9, {zeros(144, 1), zeros(144, 1, 'single'); zeros(144, 1, 'single'), zeros(144, 1, 'single')}, ...
       'joint_pursuit:wrongClass', 'argument 9 (responseMaps), cell 1';
    11, {zeros(5), zeros(5); zeros(5), zeros(4)}, 'joint_pursuit:tooSmall', 'argument 11 (overlapMasks), cell 4';
    12, {ones(3), single(ones(3))}, 'joint_pursuit:wrongClass', 'argument 12 (stamps), cell 2';
    15, [0; 2; 1], 'joint_pursuit:outOfRange', 'argument 15 (calibrationKey)';
    21, zeros(2, 1), 'joint_pursuit:tooSmall', 'argument 21 (elementOffset)';
    22, zeros(12, 12), 'joint_pursuit:wrongClass', 'argument 22 (commonCanvas)';
    23, repmat({zeros(12, 12, 'single')}, 1, 2), 'joint_pursuit:sharedData', 'argument 23 (canvases)'};
  calls = cell(size(cases, 1), 3);
  for k = 1:size(cases, 1)
    a = random_call(c, 3);
    if cases{k, 1} == 0
      a(end) = [];
    else
      a{cases{k, 1}} = cases{k, 2};
    end
    calls(k, :) = {a, cases{k, 3}, cases{k, 4}};
  end
  check_bad_calls('joint_pursuit', calls);
  % Written arrays that share data with another argument.
  shared = {
    @(a) set_arg(a, 23, {a{22}, zeros(144, 1, 'single')}), 'argument 22 (commonCanvas)';
    @(a) set_arg(a, 18, a{17}), 'argument 17 (elementOrientation)';
    @(a) set_arg(a, 22, a{9}{1, 2}), 'argument 9 (responseMaps)';
    @(a) set_arg(a, 20, a{14}), 'argument 14 (calibrationWeight)'};
  calls = cell(size(shared, 1), 3);
  for k = 1:size(shared, 1)
    calls(k, :) = {shared{k, 1}(random_call(c, 3)), 'sharedData', shared{k, 2}};
  end
  check_bad_calls('joint_pursuit', calls);
  check_no_outputs('joint_pursuit', good);
end

function a = set_arg(a, k, value)
  a{k} = value;
end

function help_is_found()
  check_help('joint_pursuit', 'JOINT_PURSUIT(O, L, S, K, RESPONSEROWS');
end
