function tests = test_host_forms()
%TEST_HOST_FORMS  What only the real host shows: arrays that Octave stores in
%   a compact form and hands to a plug-in as a temporary copy, position shift
%   limits far beyond the maps, scratch requests the machine cannot meet,
%   empty cells, and arrays a call never touches.
  tests = {@compact_written_arrays_are_refused, @full_copies_are_written, @compact_read_arguments_are_read, ...
           @limits_beyond_the_maps_change_nothing, @out_of_memory_has_an_identifier, ...
           @empty_cells_are_named, @untouched_arrays_are_not_judged};
end

function R = random_grid(X, Y, O, seed)
  rand('seed', seed);
  R = alloc_map_grid(X, Y, O);
  for k = 1:numel(R)
    R{k}(:) = single(round(rand(size(R{k})) * 16) / 4 - 1);
  end
end

% match_score's help example, small: N = 2 images of 12 x 10 and 10 x 12.
function a = score_args()
  X = [12 10]; Y = [10 12]; O = 2;
  a = {2, X, Y, O, 1, 0, 0, 0, 1, 0, random_grid(X, Y, O, 3), alloc_map_grid(X, Y, 1), ...
       zeros(2, 1, 'single'), zeros(2, 1), zeros(2, 1), 0.2};
end

% render_model drawing image 1 of 9 x 9 with one element.
function a = render_args()
  a = {1, 9, 9, 3, 1, 1, 1, random_grid(9, 9, 3, 2), {ones(3), ones(3), ones(3)}, 1, 0, 5, 5, ...
       alloc_map_grid(9, 9, 1), 1, 0, 0};
end

% joint_pursuit with one image of 5 x 5, one orientation, one element.
function a = pursuit_args()
  a = {1, 0, 0, 1, 1, 1, 5, 5, random_grid(5, 5, 1, 5), 0, {ones(1)}, {ones(1)}, 1, 1, 0, 0, ...
       zeros(1, 1), zeros(1, 1), zeros(1, 1), zeros(1, 1), zeros(1, 1), zeros(5, 5, 'single'), ...
       alloc_map_grid(5, 5, 1)};
end

function compact_written_arrays_are_refused()
  % Each case puts one compact array where the call writes; the call must
  % refuse it, name the argument (and cell) and the form, and write nothing.
  s = score_args();
  cases = {  % plug-in, arguments, argument replaced, value, message
    'match_score', s, 14, 1:2, 'argument 14 (peakX) is a range';
    'match_score', s, 15, find(true(2, 1)), 'argument 15 (peakY) is an index result kept lazily';
    'match_score', s, 13, eye(2, 'single'), 'argument 13 (peakScore) is a diagonal matrix';
    'match_score', s, 12, {zeros(12, 10, 'single'), eye(12, 'single')}, 'argument 12 (scoreMaps), cell 2, is a diagonal';
    'bin_tally', {1, 1, {zeros(5)}, 0, 5, 5, 1, 5, zeros(5, 1), 2}, 3, {eye(5)}, 'argument 3 (responseMaps), cell 1, is a diagonal';
    'bin_tally', {1, 1, {zeros(5)}, 0, 5, 5, 1, 5, zeros(5, 1), 2}, 9, 1:5, 'argument 9 (bins) is a range';
    'bin_tally', {1, 1, {zeros(5)}, 0, 5, 5, 1, 5, zeros(5, 1), 2}, 9, eye(3)([2 1 3], :), 'argument 9 (bins) is a permutation matrix';
    'mirror_columns', {zeros(4, 'single'), single(magic(4)), 4, 4}, 1, eye(4, 'single'), 'argument 1 (mirrored) is a diagonal';
    'saturate', {1, 4, 4, 1, 6, {zeros(4, 'single')}}, 6, {eye(4, 'single')}, 'argument 6 (responseMaps), cell 1, is a diagonal';
    'equalize_f64', {6, 6, 1, 1, 1, 1, {zeros(6)}, 0.1}, 7, {eye(6)}, 'argument 7 (maps), cell 1, is a diagonal';
    'peak_pool', {1, 5, 5, 1, 1, 0, {ones(5, 'single')}, {zeros(5, 'single')}}, 8, {eye(5, 'single')}, 'argument 8 (pooledMaps), cell 1, is a diagonal';
    'equalize_f32', {6, 6, 1, 1, 1, 1, {zeros(6, 'single')}, 0.1}, 7, {eye(6, 'single')}, 'argument 7 (maps), cell 1, is a diagonal';
    'rotate_crop', {zeros(4, 'single'), single(magic(4)), 2, 2, 2, 2, 4, 4, 4, 4, 0}, 1, eye(4, 'single'), 'argument 1 (patch) is a diagonal';
    'render_model', render_args(), 14, {eye(9, 'single')}, 'argument 14 (canvases), cell 1, is a diagonal';
    'joint_pursuit', pursuit_args(), 22, eye(5, 'single'), 'argument 22 (commonCanvas) is a diagonal';
    'oriented_energy', {2, 2, 0, 1, 1, zeros(2), 1, 1, {zeros(2, 'single')}}, 9, {eye(2, 'single')}, 'argument 9 (energyMaps), cell 1, is a diagonal';
    'window_statistics', {3, 3, 2, 2, 1, 1, 1, 1, rand(3), rand(2), zeros(3), zeros(3)}, 12, eye(3), 'argument 12 (spreadMap) is a diagonal';
    'score_levels', score_levels_args([9 9 3 3 2 3 0 0 0.2 0.3], 2), 39, {eye(3)}, 'argument 39 (spreadMaps), cell 1, is a diagonal';
    'largest_local_means', {1, 0, 1, 1, 1, 1, 1, 3, [3 3 3], [3 3 3], {rand(3), rand(3), rand(3)}, zeros(3, 1)}, 12, eye(3), 'argument 12 (largestMeans) is a diagonal'};
  % Every plug-in writes in place, so every one has a case; those this
  % build left out (plugin_names) are not called.
  missing = setdiff(plugin_names(), cases(:, 1));
  if ~isempty(missing)
    error('no compact written array for %s', strjoin(missing, ', '));
  end
  cases = cases(ismember(cases(:, 1), plugin_names()), :);
  for c = 1:size(cases, 1)
    [name, args, index, value, mentions] = cases{c, :};
    args{index} = value;
    before = bits(args);
    expect_error(@() feval(name, args{:}), [name ':notWritable'], mentions);
    if ~isequal(bits(args), before)
      error('case %d (%s) changed an argument', c, name);
    end
  end
  % The message says how to make a writable array.
  s{14} = 1:2;
  expect_error(@() match_score(s{:}), 'match_score:notWritable', 'full(x)');
end

function full_copies_are_written()
  % What the message advises works: full(x), x + 0, or allocating with zeros.
  makers = {@(v) full(v), @(v) v + 0};
  for m = 1:numel(makers)
    s = score_args();
    s{14} = makers{m}(1:2);
    s{15} = makers{m}(find(true(2, 1)));
    match_score(s{:});
    want = score_args();
    match_score(want{:});
    assert_bits(s{14}, want{14}, sprintf('peakX, maker %d', m));
    assert_bits(s{15}, want{15}, sprintf('peakY, maker %d', m));
    R = {makers{m}(eye(5))};
    bins = zeros(5, 1);
    bin_tally(1, 1, R, 0, 5, 5, 1, 5, bins, 2);
    if R{1}(1, 1) == 1
      error('the responses of maker %d were not saturated in place', m);
    end
  end
end

function compact_read_arguments_are_read()
  % Arrays that are only read may be ranges or index results: the plug-in
  % reads the copy, with the same results as from full arrays.
  X = [12 10]; Y = [10 12]; O = 2;
  P = random_grid(X, Y, O, 4);
  full_args = {2, X, Y, O, 2, [0 1], [-1 0], [0 1], [1 2], [0 0], P, alloc_map_grid(X, Y, 1), ...
               zeros(2, 1, 'single'), zeros(2, 1), zeros(2, 1), 0.2};
  compact = full_args;
  compact(6:10) = {0:1, -1:0, 0:1, find([true true]), [0 0]};
  compact{12} = alloc_map_grid(X, Y, 1);
  compact{13} = zeros(2, 1, 'single'); compact{14} = zeros(2, 1); compact{15} = zeros(2, 1);
  match_score(full_args{:});
  match_score(compact{:});
  assert_bits(compact(12:15), full_args(12:15), 'results');
end

function limits_beyond_the_maps_change_nothing()
  % peak_pool with the help example's L = 1e8: the same bits as the literal
  % reference over every step up to 2D + 1 (D the largest extent less 1).
  X = [6 4]; Y = [5 7]; O = 4;
  R = random_grid(X, Y, O, 7);
  P = alloc_map_grid(X, Y, O);
  want = ref_peak_pool(2, X, Y, O, 2 * 6 + 1, 1, R, P);
  peak_pool(2, X, Y, O, 1e8, 1, R, P);
  assert_bits(P, want, 'peak_pool, L = 1e8');
  % render_model with L = 1e9 and elements outside the map: the reference
  % with L = 4D + 4 (D the largest distance from an element to a row or
  % column of the map).
  X = 9; Y = 9; O = 3; h = 1;
  R = random_grid(X, Y, O, 8);
  T = cell(1, O); for o = 1:O, T{o} = reshape(1:9, 3, 3) / o; end
  ex = [-20 5 30]; ey = [4 5 -3]; orient = [0 1 2];
  C = alloc_map_grid(X, Y, 1);
  want = ref_render_model(1, X, Y, O, 4 * 29 + 4, 1, h, R, T, 3, orient, ex, ey, C, 1, 0, 0);
  render_model(1, X, Y, O, 1e9, 1, h, R, T, 3, orient, ex, ey, C, 1, 0, 0);
  assert_bits(C, want, 'render_model, L = 1e9');
  if all(C{1}(:) == 0), error('the render fixture draws nothing'); end
  % match_score: a displacement of 1e9 scores like one just beyond the maps.
  s = score_args(); s{7} = 1e9;
  t = score_args(); t{7} = 13;
  match_score(s{:});
  match_score(t{:});
  assert_bits(s(12:15), t(12:15), 'match_score, dx = 1e9');
end

function out_of_memory_has_an_identifier()
  % A valid call whose neighbour table (O = S = 4000: about 1.2 GB in rows
  % of 96 kB) cannot be had under a memory limit: the error has the
  % plug-in's identifier, never an empty one. Run in a limited child.
  mexdir = fileparts(which('peak_pool'));
  script = [tempname() '.m'];
  fid = fopen(script, 'w');
  fprintf(fid, 'addpath(''%s'');\n', mexdir);
  fprintf(fid, 'O = 4000; R = repmat({single(1)}, 1, O); P = cell(1, O); for k = 1:O, P{k} = single(0); end\n');
  fprintf(fid, 'try, peak_pool(1, 1, 1, O, 1, O, R, P); disp(''outcome=none''); catch err, disp([''outcome=['' err.identifier '']'']); end\n');
  fclose(fid);
  cleanup = onCleanup(@() delete(script));
  seen = {};
  for limit = [700000 1000000]
    [~, out] = system(sprintf('bash -c "ulimit -v %d; octave-cli --norc --quiet --no-gui --no-history %s" 2>&1', limit, script));
    outcome = regexp(out, 'outcome=(\S*)', 'tokens', 'once');
    if ~isempty(outcome), seen{end + 1} = outcome{1}; end
  end
  if isempty(seen), error('the limited child did not run: %s', out); end
  if ~any(strcmp(seen, '[peak_pool:outOfMemory]'))
    error('expected peak_pool:outOfMemory under the limit, saw %s', strjoin(seen, ', '));
  end
  if any(strcmp(seen, '[]')), error('an allocation failed without an identifier'); end
end

function empty_cells_are_named()
  X = [4 5]; Y = [5 4]; O = 2;
  P = alloc_map_grid(X, Y, O); P{2, 2} = [];
  expect_error(@() peak_pool(2, X, Y, O, 1, 1, random_grid(X, Y, O, 1), P), 'peak_pool:missingCell', ...
               'argument 8 (pooledMaps), cell 4, is empty');
  expect_error(@() equalize_f32(6, 6, 3, 1, 1, 1, cell(3, 1), 0.5), 'equalize_f32:missingCell', ...
               'argument 7 (maps), cell 1, is empty');
  T = {ones(3), [], ones(3)};
  expect_error(@() render_model(1, 9, 9, 3, 1, 1, 1, random_grid(9, 9, 3, 2), T, 1, 0, 5, 5, ...
                                alloc_map_grid(9, 9, 1), 1, 0, 0), 'render_model:missingCell', ...
               'argument 9 (stamps), cell 2, is empty');
end

function untouched_arrays_are_not_judged()
  % Arrays a call neither reads nor writes may be anything, [] included.
  rotate_crop([], [], 1, 1, 1, 1, 0, 5, 4, 4, 0);           % W = 0: nothing written or read
  rotate_crop([], [], 1, 1, 1, 1, 3, -1, 4, 4, 0);          % H < 0
  patch = ones(2, 2, 'single');
  rotate_crop(patch, [], 1, 1, 1, 1, 2, 2, 0, 0, 0);        % SW = SH = 0: the source is never read
  assert_bits(patch, zeros(2, 2, 'single'), 'empty source');
  mirror_columns([], [], -3, 4);
  mirror_columns([], 'text', 0, 0);
  % The same arrays are judged as soon as the call touches them.
  expect_error(@() rotate_crop([], [], 1, 1, 1, 1, 1, 1, 1, 1, 0), 'rotate_crop:wrongClass', 'argument 1 (patch)');
  expect_error(@() mirror_columns(zeros(2, 'single'), [], 2, 2), 'mirror_columns:wrongClass', 'argument 2 (matrix)');
end
