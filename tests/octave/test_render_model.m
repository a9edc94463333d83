function tests = test_render_model()
%TEST_RENDER_MODEL  render_model loaded from build/mex: fixtures, a literal
%   reference on random cases, a realistic call, and the bad calls.
  tests = {@zero_shift_limits_draw_in_place, @elements_outside_only_clear, @coordinates_round_half_up, ...
           @overlap_in_either_order, @last_image_with_its_own_extents, @random_cases_match_reference, ...
           @realistic_call_matches_reference, @bad_calls_raise_and_write_nothing, @help_is_found};
end

function T = stamps(O, h)
  % Distinct values: stamp o holds 1 + k/8 + o at linear offset k.
  T = cell(1, O);
  for o = 1:O
    T{o} = zeros(2*h + 1, 2*h + 1);
    T{o}(:) = 1 + (0:(2*h + 1)^2 - 1) / 8 + (o - 1);
  end
end

function C = canvases(X, Y, fill)
  C = alloc_map_grid(X, Y, 1);
  for i = 1:numel(C)
    C{i}(:) = fill;
  end
end

function want = drawn(X, Y, h, T, draws)
  % The canvas after drawing, into a cleared X x Y canvas, stamp o (0-based)
  % at (x0, y0) with intensity sqrt(value) for each row [o x0 y0 value].
  want = zeros(X, Y, 'single');
  for d = 1:size(draws, 1)
    o = draws(d, 1); x0 = draws(d, 2); y0 = draws(d, 3);
    intensity = sqrt(double(single(draws(d, 4))));
    for x = max(1, x0 - h):min(X, x0 + h)
      for y = max(1, y0 - h):min(Y, y0 + h)
        want(x, y) = max(want(x, y), single(intensity * T{o+1}(x - x0 + h + 1, y - y0 + h + 1)));
      end
    end
  end
end

function zero_shift_limits_draw_in_place()
  % L = S = 0: larger responses next door and in other orientations are out
  % of reach; each element is drawn with its own orientation where it lies.
  % The second element's stamp is clipped at the corner.
  R = alloc_map_grid(8, 8, 4);
  for k = 1:4, R{k}(:) = 50; end
  R{3}(4, 5) = 6.25; R{2}(1, 1) = 2;
  T = stamps(4, 1);
  C = canvases(8, 8, 3);
  render_model(1, 8, 8, 4, 0, 0, 1, R, T, 2, [2 1], [3 0], [4 0], C, 1, 1, 1);
  assert_bits(C{1}, drawn(8, 8, 1, T, [2 4 5 6.25; 1 1 1 2]), 'zero shift limits');
end

function elements_outside_only_clear()
  % Elements whose every reachable position lies outside, or whose best
  % response is 0 or negative, draw nothing: the canvas is only cleared.
  R = alloc_map_grid(7, 7, 2);
  R{1}(:) = -1; R{2}(:) = 0; R{1}(4, 4) = 9;
  T = stamps(2, 2);
  C = canvases(7, 7, 3);
  render_model(1, 7, 7, 2, 1, 0, 2, R, T, 4, [0 0 1 0], [4 -100 4 2147483607], [4 4 4 4], C, 1, 40, 0);   % the last at INT32_MAX
  assert_bits(C{1}, zeros(7, 7, 'single'), 'displaced outside');
  C = canvases(7, 7, 3);
  render_model(1, 7, 7, 2, 0, 0, 2, R, T, 2, [1 0], [4 2], [4 2], C, 1, 0, 0);
  assert_bits(C{1}, zeros(7, 7, 'single'), 'zero and negative responses');
end

function coordinates_round_half_up()
  % h = 0 and no moves: one cell per element. x = 2.5 goes to 3; x = -2.5
  % goes to -2, displaced by 5 to 3 (truncation would give 2 and 2);
  % orientation 0.5 goes to 1 and -0.5 to 0.
  R = alloc_map_grid(6, 6, 2);
  R{1}(:) = single(1:36); R{2}(:) = single(101:136);
  T = stamps(2, 0);
  C = canvases(6, 6, 3);
  render_model(1, 6, 6, 2, 0, 0, 0, R, T, 1, 0.5, 2.5, 4, C, 1, 0, 0);
  assert_bits(C{1}, drawn(6, 6, 0, T, [1 3 4 R{2}(3, 4)]), '2.5 and 0.5');
  C = canvases(6, 6, 3);
  render_model(1, 6, 6, 2, 0, 0, 0, R, T, 1, -0.5, -2.5, 2.5, C, 1, 5, -0.5);
  assert_bits(C{1}, drawn(6, 6, 0, T, [0 3 3 R{1}(3, 3)]), '-2.5 and -0.5');
end

function overlap_in_either_order()
  R = alloc_map_grid(10, 9, 2);
  R{1}(4, 4) = 4; R{2}(5, 5) = 2.25;
  T = stamps(2, 2);
  want = drawn(10, 9, 2, T, [0 4 4 4; 1 5 5 2.25]);
  C = canvases(10, 9, 3);
  render_model(1, 10, 9, 2, 0, 0, 2, R, T, 2, [0 1], [4 5], [4 5], C, 1, 0, 0);
  assert_bits(C{1}, want, 'first order');
  C = canvases(10, 9, 3);
  render_model(1, 10, 9, 2, 0, 0, 2, R, T, 2, [1 0], [5 4], [5 4], C, 1, 0, 0);
  assert_bits(C{1}, want, 'swapped order');
end

function last_image_with_its_own_extents()
  % Three images of different sizes; the last is drawn. Larger responses in
  % the other images would show if their rows were read; their canvases and
  % the elements of canvas 3 beyond X*Y keep their values.
  X = [5 6 3]; Y = [4 7 9];
  R = alloc_map_grid(X, Y, 2);
  for k = [1 2 4 5], R{k}(:) = 100; end
  R{6}(2, 8) = 16;
  T = stamps(2, 1);
  C = canvases(X, Y, 3);
  C{3} = zeros(3 * 9 + 2, 1, 'single'); C{3}(:) = 3;
  before = bits(C(1:2));
  render_model(3, X, Y, 2, 1, 1, 1, R, T, 2, [1 0], [2 3], [8 1], C, 3, 0, 0);
  want = drawn(3, 9, 1, T, [1 2 8 16]);
  assert_bits(C{3}, [want(:); 3; 3], 'image 3');
  assert_bits(bits(C(1:2)), before, 'other canvases');
end

function [R, T, orient, ex, ey] = random_case(X, Y, O, h, K, seed)
  rand('seed', seed);
  R = alloc_map_grid(X, Y, O);
  for k = 1:numel(R)
    R{k}(:) = single(round(rand(size(R{k})) * 16) / 4 - 1);   % ties and non-positive values
    if numel(R{k}) > 4
      R{k}(2) = NaN; R{k}(3) = -0;
    end
  end
  T = cell(1, O);
  for o = 1:O
    T{o} = zeros(2*h + 1, 2*h + 1);
    T{o}(:) = rand(2*h + 1) * 2 - 0.25;
  end
  orient = zeros(1, K); ex = zeros(1, K); ey = zeros(1, K);
  orient(:) = floor(rand(1, K) * O);
  ex(:) = round((rand(1, K) * 1.4 - 0.2) * max(X) * 2) / 2;   % half steps; some outside
  ey(:) = round((rand(1, K) * 1.4 - 0.2) * max(Y) * 2) / 2;
end

function random_cases_match_reference()
  cases = {  % X, Y, O, L, S, h, K, a, dispX, dispY
    [12 9], [10 14], 4, 1, 1, 2, 8, 2, 0, 0;
    [20], [15], 8, 2, 0, 3, 12, 1, -3, 2;
    [7 30 11], [9 25 6], 3, 3, 3, 1, 15, 2, 4, -5;
    [16], [16], 6, 0, 1, 0, 10, 1, 0, 0;
    [10 10], [8 8], 2, 1, 1, 2, 0, 1, 0, 0};
  for n = 1:size(cases, 1)
    [X, Y, O, L, S, h, K, a, dX, dY] = cases{n, :};
    N = numel(X);
    [R, T, orient, ex, ey] = random_case(X, Y, O, h, K, n);
    C = canvases(X, Y, 3);
    C{a} = zeros(X(a) * Y(a) + 2, 1, 'single'); C{a}(:) = 3;   % larger than needed
    want = ref_render_model(N, X, Y, O, L, S, h, R, T, K, orient, ex, ey, C, a, dX, dY);
    render_model(N, X, Y, O, L, S, h, R, T, K, orient, ex, ey, C, a, dX, dY);
    assert_bits(C, want, sprintf('case %d', n));
  end
end

function realistic_call_matches_reference()
  X = 300; Y = 300; O = 16; L = 3; S = 1; h = 7; K = 50;
  [R, T, orient, ex, ey] = random_case([X X], [Y Y], O, h, K, 77);
  blank = alloc_map_grid(X, Y, O);
  R(1, :) = blank;   % image 1 is not drawn: zero responses
  C = canvases([X X], [Y Y], 3);
  want = ref_render_model(2, [X X], [Y Y], O, L, S, h, R, T, K, orient, ex, ey, C, 2, -10, 12);
  render_model(2, [X X], [Y Y], O, L, S, h, R, T, K, orient, ex, ey, C, 2, -10, 12);
  assert_bits(C, want, 'realistic');
  if nnz(C{2}) < 1000
    error('realistic call drew almost nothing');
  end
end

function bad_calls_raise_and_write_nothing()
  X = [6 7]; Y = [5 8]; O = 3;
  R = alloc_map_grid(X, Y, O);
  T = stamps(O, 1);
  small = alloc_map_grid(X, Y, 1); small{2} = zeros(55, 1, 'single');
  onR = alloc_map_grid(X, Y, 1); onR{2} = R{2, 1};
  onOther = alloc_map_grid(X, Y, 1); onOther{1} = onOther{2};
  badT = T; badT{3} = single(T{3});
  cases = {  % arguments (a trailing [] stands for fresh canvases), identifier, mention
    {2, X, Y, O, 1, 1, 1, R, T, 1, 1, 3, 4, [], 2, 0}, 'render_model:notEnoughInputs', 'displacementY';
    {0, X, Y, O, 1, 1, 1, R, T, 1, 1, 3, 4, [], 2, 0, 0}, 'render_model:outOfRange', 'argument 1 (imageCount)';
    {2, X, Y, 0, 1, 1, 1, R, T, 1, 1, 3, 4, [], 2, 0, 0}, 'render_model:outOfRange', 'argument 4 (orientationCount)';
    {2, X, Y, O, -1, 1, 1, R, T, 1, 1, 3, 4, [], 2, 0, 0}, 'render_model:outOfRange', 'argument 5 (positionShiftLimit)';
    {2, X, Y, O, 1, 4, 1, R, T, 1, 1, 3, 4, [], 2, 0, 0}, 'render_model:outOfRange', 'argument 6 (orientationShiftLimit)';
    {2, X, Y, O, 2e9, 1, 1, R, T, 1, 1, 2e9, 4, [], 2, 0, 0}, 'render_model:tooLarge', 'positionShiftLimit';
    {2, X, Y, O, 1, 1, -1, R, T, 1, 1, 3, 4, [], 2, 0, 0}, 'render_model:outOfRange', 'argument 7 (stampHalfSize)';
    {2, X, Y, O, 1, 1, 2, R, T, 1, 1, 3, 4, [], 2, 0, 0}, 'render_model:tooSmall', 'argument 9 (stamps), cell 1';
    {2, X, Y, O, 1, 1, 1, R, T, -1, 1, 3, 4, [], 2, 0, 0}, 'render_model:outOfRange', 'argument 10 (elementCount)';
    {2, X, Y, O, 1, 1, 1, R, T, 1, 1, 3, 4, [], 0.4, 0, 0}, 'render_model:outOfRange', 'argument 15 (imageNumber)';
    {2, X, Y, O, 1, 1, 1, R, T, 1, 1, 3, 4, [], 3, 0, 0}, 'render_model:outOfRange', 'argument 15 (imageNumber)';
    {2, X, Y, O, 1, 1, 1, R, T, 1, 1, 3, 4, [], 2, NaN, 0}, 'render_model:outOfRange', 'argument 16 (displacementX)';
    {2, X, Y, O, 1, 1, 1, R, T, 1, 1, 3, 4, [], 2, 0, 'a'}, 'render_model:notScalar', 'argument 17 (displacementY)';
    {2, X, Y, O, 1, 1, 1, 5, T, 1, 1, 3, 4, [], 2, 0, 0}, 'render_model:wrongClass', 'argument 8 (responseMaps)';
    {2, X, Y, O, 1, 1, 1, R(:, 1:2), T, 1, 1, 3, 4, [], 2, 0, 0}, 'render_model:tooSmall', 'argument 8 (responseMaps)';
    {2, X, Y, O, 1, 1, 1, R, T(1:2), 1, 1, 3, 4, [], 2, 0, 0}, 'render_model:tooSmall', 'argument 9 (stamps)';
    {2, single(X), Y, O, 1, 1, 1, R, T, 1, 1, 3, 4, [], 2, 0, 0}, 'render_model:wrongClass', 'argument 2 (extentsX)';
    {2, X, [5 Inf], O, 1, 1, 1, R, T, 1, 1, 3, 4, [], 2, 0, 0}, 'render_model:outOfRange', 'argument 3 (extentsY) entry 2';
    {2, X, Y, O, 1, 1, 1, R, T, 2, 1, 3, 4, [], 2, 0, 0}, 'render_model:tooSmall', 'argument 11 (elementOrientation)';
    {2, X, Y, O, 1, 1, 1, R, T, 1, 3, 3, 4, [], 2, 0, 0}, 'render_model:outOfRange', 'argument 11 (elementOrientation)';
    {2, X, Y, O, 1, 1, 1, R, T, 1, 1, NaN, 4, [], 2, 0, 0}, 'render_model:outOfRange', 'argument 12 (elementX)';
    {2, X, Y, O, 1, 1, 1, R, T, 1, 1, 2147483000, 4, [], 2, 1000, 0}, 'render_model:outOfRange', 'displacementX (argument 16)';
    {2, X, Y, O, 1, 1, 1, R, T, 1, 1, 3, -2147483648, [], 2, 0, -1}, 'render_model:outOfRange', 'argument 13 (elementY)';
    {2, X, Y, O, 1, 1, 1, R, badT, 1, 1, 3, 4, [], 2, 0, 0}, 'render_model:wrongClass', 'argument 9 (stamps), cell 3';
    {2, X, Y, O, 1, 1, 1, R, T, 1, 1, 3, 4, small, 2, 0, 0}, 'render_model:tooSmall', 'argument 14 (canvases), cell 2';
    {2, X, Y, O, 1, 1, 1, R, T, 1, 1, 3, 4, onR, 2, 0, 0}, 'render_model:sharedData', 'argument 8 (responseMaps), cell 2';
    {2, X, Y, O, 1, 1, 1, R, T, 1, 1, 3, 4, onOther, 2, 0, 0}, 'render_model:sharedData', 'canvases';
    {2, X, Y, O, 1, 1, 1, R, T, 1, 1, 3, 4, R(:, 1), 2, 0, 0}, 'render_model:sharedData', 'shares its data'};
  check_bad_calls('render_model', cases, @(args) fresh_canvases(args, X, Y));
  check_no_outputs('render_model', {2, X, Y, O, 1, 1, 1, R, T, 1, 1, 3, 4, canvases(X, Y, 3), 2, 0, 0});
end

function args = fresh_canvases(args, X, Y)
  % A placeholder [] for the canvases becomes fresh ones.
  if isempty(args{14})
    args{14} = canvases(X, Y, 3);
  end
end

function help_is_found()
  check_help('render_model', 'RENDER_MODEL(N, EXTENTSX');
end
