function tests = test_rotate_mirror()
%TEST_ROTATE_MIRROR  rotate_crop and mirror_columns loaded from build/mex:
%   known answers, literal references on tables of cases and realistic
%   sizes, bit-exact copies, empty extents, and the bad calls.
  tests = {@rotate_known_answers, @rotate_halfway_goes_higher, @rotate_matches_reference, ...
           @rotate_realistic_calls, @rotate_empty_extents, @rotate_bad_calls, ...
           @mirror_known_answers, @mirror_twice_restores_every_bit, @mirror_realistic_call, ...
           @mirror_bad_calls, @help_is_found};
end

% A new single array whose element k is k (a value names its position), with
% NaN payloads, -0, an infinity and a subnormal in its first elements.
function S = named_source(SW, SH, class_name)
  if nargin < 3
    class_name = 'single';
  end
  S = zeros(SW, SH, class_name);
  S(:) = 1:SW*SH;
  special = uint32(hex2dec({'7FC00001'; 'FFA00002'; '80000000'; '7F800000'; '00000001'}));
  k = min(numel(S), numel(special));
  S(1:k) = typecast(special(1:k), class_name);
end

function T = fresh(W, H, class_name)
  if nargin < 3
    class_name = 'single';
  end
  T = zeros(max(W, 0), max(H, 0), class_name);
  T(:) = 77;
end

function rotate_known_answers()
  S = zeros(9, 8, 'single'); S(:) = 1:72;
  % Angle 0: a translated crop, cell (x, y) takes (A + x - P, B + y - Q).
  T = fresh(3, 4);
  rotate_crop(T, S, 5, 4, 2, 2, 3, 4, 9, 8, 0);
  assert_bits(T, S(4:6, 3:6), 'crop');
  % Partly outside: the source's rows 8..9 and beyond.
  T = fresh(4, 2);
  rotate_crop(T, S, 9, 1, 2, 1, 4, 2, 9, 8, 0);
  want = zeros(4, 2, 'single'); want(1:2, :) = S(8:9, 1:2);
  assert_bits(T, want, 'partly outside');
  % Wholly outside, at any angle: all zero.
  for theta = [0 0.4 -2]
    T = fresh(5, 5);
    rotate_crop(T, S, -30, 50, 3, 3, 5, 5, 9, 8, theta);
    assert_bits(T, zeros(5, 5, 'single'), 'wholly outside');
  end
  % pi/2 (cosine about 6.1e-17, sine 1): cell (x, y) takes (A + (y - Q), B - (x - P)).
  T = fresh(3, 5);
  rotate_crop(T, S, 5, 6, 2, 3, 3, 5, 9, 8, pi / 2);
  want = zeros(3, 5, 'single');
  for x = 1:3
    for y = 1:5
      want(x, y) = S(5 + (y - 3), 6 - (x - 2));
    end
  end
  assert_bits(T, want, 'quarter turn');
  % The patch centre takes the source centre whatever the angle.
  for theta = [0 0.3 1 pi -2.2 7 1e6]
    T = fresh(6, 7);
    rotate_crop(T, S, 6, 5, 4, 3, 6, 7, 9, 8, theta);
    assert_bits(T(4, 3), S(6, 5), sprintf('centre at %g', theta));
  end
  % Elements beyond W*H and the bits of NaN payloads and -0.
  S = named_source(4, 3);
  T = fresh(13, 1);
  rotate_crop(T, S, 2, 2, 2, 2, 4, 3, 4, 3, 0);
  want = [S(:); single(77)];
  assert_bits(T, want, 'bit-exact copy, tail untouched');
end

function rotate_halfway_goes_higher()
  % The sine of asin(0.5) is exactly 0.5: along x = P the source x
  % coordinate A + dy/2 falls halfway between two cells for odd dy.
  theta = asin(0.5);
  assert(sin(theta) == 0.5);
  S = zeros(10, 12, 'single'); S(:) = 1:120;
  T = fresh(5, 7);
  rotate_crop(T, S, 5, 6, 3, 4, 5, 7, 10, 12, theta);
  % dy = 1, -1, 3, -3: x 5.5, 4.5, 6.5, 3.5 go to 6, 5, 7, 4; y is 6 + dy*0.866 rounded.
  assert_bits(T(3, [5 3 7 1]), S(sub2ind([10 12], [6 5 7 4], [7 5 9 3])), 'halfway');
end

function rotate_matches_reference()
  cases = {  % A, B, P, Q, W, H, SW, SH, theta, patch class, source class
    200, 200, 125, 125, 30, 20, 400, 400, 0.3, 'single', 'single';
    3, 4, 5, 5, 9, 9, 6, 7, -1.1, 'single', 'single';   % larger than the source
    1, 1, 2, 2, 6, 5, 8, 8, 2.7, 'int32', 'single';     % at the corner, mixed classes
    7, 2, -4, 9, 5, 6, 12, 10, 0.5, 'uint32', 'int32';  % centre outside the patch
    6.5, 4.4, 3.5, 2.5, 7, 8, 11, 9, pi, 'single', 'uint32';   % rounded arguments
    % Far centres, where the order of the sums decides a cell: (8, 7) gets
    % source x 8 (9 if dy*s + A or the products were summed first), (6, 8)
    % gets source y 9 (10 if B + dy*c or the products were summed first).
    -1140676908, -960778904, -1491388588, 8, 8, 8, 20, 20, -0.7, 'single', 'single';
    -628605471, 978995036, -1163432894, 5, 8, 8, 20, 20, 1.0, 'single', 'single'};
  for c = 1:size(cases, 1)
    [A, B, P, Q, W, H, SW, SH, theta, pc, sc] = cases{c, :};
    S = named_source(SW, SH, sc);
    T = fresh(W * H + 3, 1, pc);  % larger than needed
    want = bits(ref_rotate_crop(T, S, A, B, P, Q, W, H, SW, SH, theta));
    rotate_crop(T, S, A, B, P, Q, W, H, SW, SH, theta);
    assert_bits(T, want, sprintf('case %d', c));
  end
end

function rotate_realistic_calls()
  rand('seed', 3);
  S = zeros(400, 400, 'single');
  S(:) = single(rand(400, 400) * 10 - 5);
  S(17) = -0; S(99) = typecast(uint32(hex2dec('7FC12345')), 'single');
  source_bits = bits(S);
  for theta = [0.3 0 -2.4]
    T = zeros(250, 250, 'single');
    want = bits(ref_rotate_crop(T, S, 200, 200, 125, 125, 250, 250, 400, 400, theta));
    rotate_crop(T, S, 200, 200, 125, 125, 250, 250, 400, 400, theta);
    assert_bits(T, want, sprintf('250 x 250 at %g', theta));
  end
  if ~isequal(bits(S), source_bits)
    error('the source changed');
  end
  % At 0 the patch is the middle of the source.
  T = zeros(250, 250, 'single');
  rotate_crop(T, S, 200, 200, 125, 125, 250, 250, 400, 400, 0);
  assert_bits(T, S(76:325, 76:325), 'plain crop');
end

function rotate_empty_extents()
  S = named_source(4, 4);
  T = fresh(3, 3);
  rotate_crop(T, S, 2, 2, 1, 1, 0, 3, 4, 4, 0.2);
  rotate_crop(T, S, 2, 2, 1, 1, 3, -2, 4, 4, 0.2);
  assert_bits(T, repmat(single(77), 3, 3), 'W or H below 1 writes nothing');
  E = zeros(0, 0, 'single');
  rotate_crop(T, E, 2, 2, 1, 1, 2, 3, 0, 4, 0.2);
  assert_bits(T, [zeros(6, 1, 'single'); repmat(single(77), 3, 1)], 'SW of 0 gives zeros');
  T = fresh(2, 2);
  rotate_crop(T, E, 1, 1, 1, 1, 2, 2, 5, -1, 0);
  assert_bits(T, zeros(2, 2, 'single'), 'negative SH gives zeros');
end

function rotate_bad_calls()
  S = named_source(12, 12);
  cases = {  % arguments, identifier, text the message names
    {[], S, 6, 6, 3, 2, 5, 4, 12, 12}, 'rotate_crop:notEnoughInputs', 'angle';
    {zeros(5, 4), S, 6, 6, 3, 2, 5, 4, 12, 12, 0}, 'rotate_crop:wrongClass', 'argument 1 (patch)';
    {[], int16(S), 6, 6, 3, 2, 5, 4, 12, 12, 0}, 'rotate_crop:wrongClass', 'argument 2 (source)';
    {complex(zeros(5, 4, 'single'), 1), S, 6, 6, 3, 2, 5, 4, 12, 12, 0}, 'rotate_crop:wrongClass', 'argument 1';
    {zeros(19, 1, 'single'), S, 6, 6, 3, 2, 5, 4, 12, 12, 0}, 'rotate_crop:tooSmall', 'argument 1 (patch)';
    {[], S(1:143), 6, 6, 3, 2, 5, 4, 12, 12, 0}, 'rotate_crop:tooSmall', 'argument 2 (source)';
    {[], S, [6 6], 6, 3, 2, 5, 4, 12, 12, 0}, 'rotate_crop:notScalar', 'argument 3 (sourceCentreX)';
    {[], S, 6, 6, 3, NaN, 5, 4, 12, 12, 0}, 'rotate_crop:outOfRange', 'argument 6 (patchCentreY)';
    {[], S, 6, 6, 3, 2, 3e9, 4, 12, 12, 0}, 'rotate_crop:outOfRange', 'argument 7 (patchExtentX)';
    {[], S, 6, 6, 3, 2, 5, 4, 12, 12, Inf}, 'rotate_crop:outOfRange', 'argument 11 (angle)';
    {[], S, 6, 6, 3, 2, 5, 4, 12, 12, NaN}, 'rotate_crop:outOfRange', 'angle';
    {[], S, 6, 6, 3, 2, 5, 4, 12, 12, 'a'}, 'rotate_crop:notScalar', 'argument 11';
    {[], S, 6, 6, -2147483647, 2, 5, 4, 12, 12, 0}, 'rotate_crop:outOfRange', 'argument 5 (patchCentreX)';
    {[], S, 6, 6, 3, -2147483645, 5, 4, 12, 12, 0}, 'rotate_crop:outOfRange', 'argument 6 (patchCentreY)';
    {[], S, 2147483646, 6, 3, 2, 5, 4, 12, 12, 0}, 'rotate_crop:outOfRange', 'argument 3 (sourceCentreX)';
    {[], S, 6, -2147483648, 3, 2, 5, 4, 12, 12, 0}, 'rotate_crop:outOfRange', 'argument 4 (sourceCentreY)';
    {[], S, 2147483645, 6, 3, 2, 5, 4, 12, 12, 0.7}, 'rotate_crop:outOfRange', 'source x positions'};
  check_bad_calls('rotate_crop', cases, @(args) fresh_first(args, 5, 4));
  % The patch sharing the source's data, and an output requested.
  T = fresh(12, 12); U = T;
  expect_error(@() rotate_crop(T, U, 6, 6, 3, 2, 5, 4, 12, 12, 0), 'rotate_crop:sharedData', 'shares its data');
  assert_bits(T, repmat(single(77), 12, 12), 'shared patch untouched');
  check_no_outputs('rotate_crop', {fresh(5, 4), S, 6, 6, 3, 2, 5, 4, 12, 12, 0});
  % The same positions within 32 bits are fine: 2147483645 + 2 at angle 0.
  T = fresh(5, 4);
  rotate_crop(T, S, 2147483645, 6, 3, 2, 5, 4, 12, 12, 0);
  assert_bits(T, zeros(5, 4, 'single'), 'far but within 32 bits');
end

function args = fresh_first(args, X, Y)
  % A placeholder [] for the written array becomes a fresh one.
  if isempty(args{1})
    args{1} = fresh(X, Y);
  end
end

function mirror_known_answers()
  M = zeros(3, 5, 'single'); M(:) = 1:15;
  F = fresh(3, 5);
  mirror_columns(F, M, 3, 5);
  assert_bits(F, M(:, [5 4 3 2 1]), '3 x 5');
  assert_bits(F(:, 3), M(:, 3), 'odd: middle column stays');
  % One column is copied unchanged.
  M = zeros(4, 1, 'single'); M(:) = [3 -0 NaN 8];
  F = fresh(4, 1);
  mirror_columns(F, M, 4, 1);
  assert_bits(F, M, 'one column');
  % Arrays larger than needed, rounded counts, mixed classes, R or C below 1.
  M = named_source(2, 4, 'int32');
  F = fresh(11, 1, 'single');
  want = bits(ref_mirror_columns(F, M, 2, 4));
  mirror_columns(F, M, 1.5, 3.5);
  assert_bits(F, want, 'int32 into single, larger output');
  F = fresh(3, 3, 'uint32');
  E = zeros(0, 0, 'single');
  mirror_columns(F, E, 0, 3);
  mirror_columns(F, E, 3, -1);
  assert_bits(F, repmat(uint32(77), 3, 3), 'counts below 1 write nothing');
end

function mirror_twice_restores_every_bit()
  M = named_source(6, 7);
  M(9) = -0; M(10) = typecast(uint32(hex2dec('FFC0BEEF')), 'single');
  F = fresh(6, 7);
  mirror_columns(F, M, 6, 7);
  G = fresh(6, 7, 'uint32');
  mirror_columns(G, F, 6, 7);
  assert_bits(G, M, 'double mirror');
end

function mirror_realistic_call()
  rand('seed', 8);
  M = zeros(1000, 1000, 'single');
  M(:) = single(rand(1000, 1000) - 0.5);
  M(5) = -0; M(6) = typecast(uint32(hex2dec('7FC00ABC')), 'single');
  F = zeros(1000, 1000, 'single');
  want = bits(ref_mirror_columns(F, M, 1000, 1000));
  mirror_columns(F, M, 1000, 1000);
  assert_bits(F, want, '1000 x 1000 against the reference');
  assert_bits(F, fliplr(M), '1000 x 1000 against fliplr');
end

function mirror_bad_calls()
  M = named_source(3, 4);
  cases = {
    {[], M, 3}, 'mirror_columns:notEnoughInputs', 'columnCount';
    {zeros(3, 4), M, 3, 4}, 'mirror_columns:wrongClass', 'argument 1 (mirrored)';
    {[], M > 2, 3, 4}, 'mirror_columns:wrongClass', 'argument 2 (matrix)';
    {[], sparse(double(M)), 3, 4}, 'mirror_columns:wrongClass', 'argument 2';
    {zeros(11, 1, 'single'), M, 3, 4}, 'mirror_columns:tooSmall', 'argument 1 (mirrored)';
    {[], M(1:11), 3, 4}, 'mirror_columns:tooSmall', 'argument 2 (matrix)';
    {[], M, [3 4], 4}, 'mirror_columns:notScalar', 'argument 3 (rowCount)';
    {[], M, 3, Inf}, 'mirror_columns:outOfRange', 'argument 4 (columnCount)';
    {[], M, 3, -3e9}, 'mirror_columns:outOfRange', 'argument 4'};
  check_bad_calls('mirror_columns', cases, @(args) fresh_first(args, 3, 4));
  F = fresh(3, 4); G = F;
  expect_error(@() mirror_columns(F, F, 3, 4), 'mirror_columns:sharedData', 'shares its data');
  expect_error(@() mirror_columns(F, G, 3, 4), 'mirror_columns:sharedData', 'shares its data');
  assert_bits(F, repmat(single(77), 3, 4), 'in place refused');
  check_no_outputs('mirror_columns', {fresh(3, 4), M, 3, 4});
end

function help_is_found()
  check_help('rotate_crop', 'ROTATE_CROP(PATCH, SOURCE');
  check_help('mirror_columns', 'MIRROR_COLUMNS(MIRRORED, MATRIX');
end
