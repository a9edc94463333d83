function tests = test_pipeline()
%TEST_PIPELINE  The M-code pipeline: the .npy reader, the calibration table,
%   the plug-ins chained on one synthetic fixture as the pipeline calls them,
%   and the whole example on a small subset of the real sample data.
  here = fileparts(mfilename('fullpath'));
  addpath(fullfile(here, '..', '..', 'pipeline'), fullfile(here, '..', '..', 'pipeline', 'private'));
  addpath(fullfile(here, '..', '..', 'examples'));
  tests = {@read_npy_orders_and_types, @read_npy_rejects_bad_files, ...
           @calibration_table_of_known_densities, @overlap_masks_zero_where_filters_overlap, ...
           @plugins_chained_on_a_fixture, @pipeline_on_a_small_subset, @pipeline_checks_its_options_first, ...
           @private_helpers_pass_their_own_tests};
end

% ---------------------------------------------------------------- helpers

function write_npy(file_name, header_dict, payload, version)
  % A .npy file written by hand: magic, version, header padded with spaces
  % to a multiple of 64 bytes and ended by a newline, then PAYLOAD (uint8).
  if nargin < 4
    version = 1;
  end
  lead = 10 + 2 * (version > 1);
  total = ceil((lead + numel(header_dict) + 1) / 64) * 64;
  header = [header_dict, repmat(' ', 1, total - lead - numel(header_dict) - 1), sprintf('\n')];
  fid = fopen(file_name, 'w');
  fwrite(fid, [147 double('NUMPY') version 0], 'uint8');
  if version == 1
    fwrite(fid, numel(header), 'uint16', 0, 'ieee-le');
  else
    fwrite(fid, numel(header), 'uint32', 0, 'ieee-le');
  end
  fwrite(fid, header, 'char');
  fwrite(fid, payload, 'uint8');
  fclose(fid);
end

function b = le_bytes(values, precision)
  b = typecast(cast(values(:)', precision), 'uint8');
end

function assert_close(got, want, tol, what)
  if ~isequal(size(got), size(want)) || any(abs(double(got(:)) - double(want(:))) > tol)
    error('%s: got [%s], want [%s]', what, num2str(double(got(:)'), 6), num2str(double(want(:)'), 6));
  end
end

function img = fixture_image(X, Y, top, left, height, width)
  % A bright rectangle outline, 2 pixels wide, on a dark ground: its four
  % sides are the only structure in the image.
  img = zeros(X, Y);
  rows = top:top + height - 1;
  cols = left:left + width - 1;
  img(rows, cols) = 1;
  img(rows(3:end - 2), cols(3:end - 2)) = 0;
end

% ------------------------------------------------------------------ tests

function read_npy_orders_and_types()
  d = tempname(); mkdir(d);
  cleaner = onCleanup(@() remove_dir(d));
  % C order: element [i, j, k] at offset (i*3 + j)*4 + k of a 2 x 3 x 4 array.
  f = fullfile(d, 'c.npy');
  write_npy(f, '{''descr'': ''<f8'', ''fortran_order'': False, ''shape'': (2, 3, 4), }', le_bytes(0:23, 'double'));
  A = read_npy(f);
  if ~isequal(size(A), [2 3 4]) || ~strcmp(class(A), 'double')
    error('C order: size %s class %s', mat2str(size(A)), class(A));
  end
  for i = 0:1, for j = 0:2, for k = 0:3
    if A(i + 1, j + 1, k + 1) ~= (i * 3 + j) * 4 + k
      error('C order: element [%d %d %d] is %g', i, j, k, A(i + 1, j + 1, k + 1));
    end
  end, end, end
  % Fortran order: the first index runs fastest, as in Octave.
  f = fullfile(d, 'f.npy');
  write_npy(f, '{''descr'': ''<f4'', ''fortran_order'': True, ''shape'': (2, 3), }', le_bytes(1:6, 'single'));
  A = read_npy(f);
  assert_bits(A, single([1 3 5; 2 4 6]), 'Fortran order, single');
  % Big-endian 16-bit integers, format version 2.
  f = fullfile(d, 'be.npy');
  write_npy(f, '{''descr'': ''>i2'', ''fortran_order'': False, ''shape'': (3,), }', uint8([255 254 0 7 1 0]), 2);
  A = read_npy(f);
  if ~isequal(A, int16([-2; 7; 256]))
    error('big-endian int16: %s', mat2str(A));
  end
  % Bytes and booleans, and an empty array.
  f = fullfile(d, 'u8.npy');
  write_npy(f, '{''descr'': ''|u1'', ''fortran_order'': False, ''shape'': (1, 2), }', uint8([200 3]));
  if ~isequal(read_npy(f), uint8([200 3]))
    error('uint8');
  end
  f = fullfile(d, 'b.npy');
  write_npy(f, '{''descr'': ''|b1'', ''fortran_order'': False, ''shape'': (2,), }', uint8([1 0]));
  if ~isequal(read_npy(f), [true; false])
    error('bool');
  end
  f = fullfile(d, 'empty.npy');
  write_npy(f, '{''descr'': ''<f8'', ''fortran_order'': False, ''shape'': (0, 5), }', uint8([]));
  if ~isequal(size(read_npy(f)), [0 5])
    error('empty');
  end
end

function read_npy_rejects_bad_files()
  d = tempname(); mkdir(d);
  cleaner = onCleanup(@() remove_dir(d));
  f = fullfile(d, 'x.npy');
  cases = {  % header, payload, identifier
    '{''descr'': ''<f8'', ''fortran_order'': False, ''shape'': (4,), }', le_bytes(1:3, 'double'), 'read_npy:truncated';
    '{''descr'': ''|O'', ''fortran_order'': False, ''shape'': (1,), }', uint8(1:8), 'read_npy:unsupportedType';
    '{''descr'': ''<c16'', ''fortran_order'': False, ''shape'': (1,), }', uint8(1:16), 'read_npy:unsupportedType';
    '{''fortran_order'': False, ''shape'': (1,), }', uint8(1:8), 'read_npy:badHeader'};
  for c = 1:size(cases, 1)
    write_npy(f, cases{c, 1}, cases{c, 2});
    expect_error(@() read_npy(f), cases{c, 3});
  end
  fid = fopen(f, 'w'); fwrite(fid, uint8('PNG not npy'), 'uint8'); fclose(fid);
  expect_error(@() read_npy(f), 'read_npy:notNpy');
  expect_error(@() read_npy(fullfile(d, 'missing.npy')), 'read_npy:cannotOpen');
end

function calibration_table_of_known_densities()
  % Two bins of width 0.5 holding probabilities 0.75 and 0.25: the centres
  % are 0.25 and 0.75, so Z(l) = 0.75 e^(0.25 l) + 0.25 e^(0.75 l) and the
  % tilted mean is (0.25 * 0.75 e^(0.25 l) + 0.75 * 0.25 e^(0.75 l)) / Z.
  w = 0.5;
  bins = [0.75; 0.25] / w;                 % a density: sum(bins) * w = 1
  lambdas = [0 1 2 40 400];
  t = calibration_table(bins, w, lambdas);
  Z = 0.75 * exp(0.25 * lambdas) + 0.25 * exp(0.75 * lambdas);
  key = (0.25 * 0.75 * exp(0.25 * lambdas) + 0.75 * 0.25 * exp(0.75 * lambdas)) ./ Z;
  offset = log(Z);
  offset(end) = log(0.25) + 0.75 * 400;   % exp overflows: log Z by hand
  assert_close(t.weight, [0, lambdas]', 0, 'weights');
  assert_close(t.key, [0, key]', 1e-12, 'keys');
  assert_close(t.offset, [0, offset]', 1e-9, 'offsets');
  if t.T ~= 6 || any(diff(t.key) < 0)
    error('the table has %d rows, keys %s', t.T, mat2str(t.key'));
  end
  % A real-looking histogram on a fine grid: keys ascend from 0 to below
  % the last bin's centre, every offset finite.
  r = ((1:240)' - 0.5) * 0.025;
  q = exp(-r / 0.8); q = q / (sum(q) * 0.025);
  t = calibration_table(q, 0.025);
  if any(diff(t.key) < 0) || t.key(1) ~= 0 || t.key(end) > r(end) || ~all(isfinite(t.offset))
    error('fine table: keys %g .. %g', t.key(1), t.key(end));
  end
  assert_close(t.key(2), sum(r .* q) / sum(q), 1e-12, 'lambda 0 gives the background mean');
  expect_error(@() calibration_table([1; -1], 1), 'calibration_table:badHistogram');
  expect_error(@() calibration_table([1; 1], 1, [0 2 1]), 'calibration_table:badLambdas');
end

function overlap_masks_zero_where_filters_overlap()
  h = 4; O = 8;
  bank = filter_bank(O, h);
  c = 2 * h + 1;                           % the mask entry of no displacement
  for a = 1:O
    m = bank.masks{a, a};
    if m(c, c) ~= 0 || bank.overlap{a, a}(c, c) < 1 - 1e-12
      error('an element does not inhibit itself (orientation %d)', a - 1);
    end
    for b = 1:O
      m = bank.masks{a, b};
      v = bank.overlap{a, b};
      if ~isequal(size(m), [4 * h + 1, 4 * h + 1]) || any(m(:) < 0 | m(:) > 1)
        error('mask %d,%d out of shape or range', a, b);
      end
      if ~isequal(m == 0, v > bank.threshold)
        error('mask %d,%d: zeros are not where the overlap exceeds the threshold', a, b);
      end
      % The outer ring: two filters 2h apart share only their corner tap.
      if any(m([1 end], :)(:) < 0.99) || any(m(:, [1 end])(:) < 0.99)
        error('mask %d,%d: filters 2h apart still overlap', a, b);
      end
    end
  end
  % Orientations a right angle apart overlap less than parallel ones.
  if nnz(bank.masks{1, 1 + O / 2} == 0) >= nnz(bank.masks{1, 1} == 0)
    error('perpendicular filters inhibit as much as parallel ones');
  end
  for o = 1:O
    s = bank.stamps{o};
    if ~isequal(size(s), [2 * h + 1, 2 * h + 1]) || max(s(:)) ~= 1 || min(s(:)) < 0
      error('stamp %d', o - 1);
    end
  end
end

function plugins_chained_on_a_fixture()
  % One fixture through every stage, as run_pipeline chains them: a bright
  % rectangle outline; its mirror and a shifted copy; flat noise as the
  % background.
  X = 48; Y = 52; O = 8; h = 4; L = 1; S = 1; K = 8;
  bank = filter_bank(O, h);
  base = fixture_image(X, Y, 12, 12, 24, 28);      % rows 12..35, cols 12..39
  % mirror_columns: the mirror of the mirror is the fixture, and the
  % mirror is fliplr (as single).
  M = mirror_images({base});
  assert_bits(M{1}, single(fliplr(base)), 'mirror');
  MM = mirror_images(M);
  assert_bits(MM{1}, single(base), 'mirror twice');
  % rotate_crop: angle 0 is a crop; a quarter turn takes (A + dy, B - dx).
  P = rotate_patch(base, 20, 22, 9, 7, 0);
  assert_bits(P, single(base(20 - 4:20 + 4, 22 - 3:22 + 3)), 'crop');
  P = rotate_patch(base, 20, 22, 9, 7, pi / 2);
  [dx, dy] = ndgrid(-4:4, -3:3);
  assert_bits(P, single(base(sub2ind([X Y], 20 + dy, 22 - dx))), 'quarter turn');

  % Responses (equalize_f32 + saturate): single, non-negative, below s.
  images = {base, base, base};
  R = image_responses(images, bank);
  if ~isequal(size(R), [3 O]) || ~all(cellfun(@(m) isa(m, 'single') && isequal(size(m), [X Y]), R(:)))
    error('response grid of the wrong shape or class');
  end
  v = cell2mat(cellfun(@(m) m(:), R(:), 'UniformOutput', false));
  if any(~isfinite(v)) || any(v < 0) || any(v > 6) || max(v) < 1
    error('responses out of range: %g .. %g', min(v), max(v));
  end
  % The strongest response of orientation 0 (wave along x, bars along y)
  % lies on a long side of the rectangle, of orientation O/2 on a short one.
  [~, k] = max(R{1, 1}(:)); [px, py] = ind2sub([X Y], k);
  if ~(any(abs(px - [12.5 34.5]) <= 2) && py > 14 && py < 37)
    error('orientation 0 peaks at (%d, %d), not on a horizontal side', px, py);
  end
  [~, k] = max(R{1, 1 + O / 2}(:)); [px, py] = ind2sub([X Y], k);
  if ~(any(abs(py - [12.5 38.5]) <= 2) && px > 14 && px < 33)
    error('orientation O/2 peaks at (%d, %d), not on a vertical side', px, py);
  end

  % Background histogram (equalize_f64 + bin_tally) of noise, and its table.
  rand('state', 3);
  noise = arrayfun(@(k) rand(X, Y), 1:3, 'UniformOutput', false);
  [bins, w] = background_histogram(noise, bank, 'binCount', 60);
  assert_close(sum(bins) * w, 1, 1e-12, 'the histogram is a density');
  table = calibration_table(bins, w);
  if any(diff(table.key) < 0)
    error('keys descend');
  end

  % joint_pursuit: every element on the outline, across its side: on a
  % horizontal side (rows 12-13 or 34-35) orientation 0, on a vertical one
  % (columns 12-13 or 38-39) orientation O/2, each within the S orientation
  % steps the pooling reaches (ties go to the lowest orientation).
  t = pursue_template(R, bank, table, K, L, S);
  if numel(t.x) ~= K || any(t.x < L + h + 2 | t.x > X - L - h - 1) || any(t.y < L + h + 2 | t.y > Y - L - h - 1)
    error('elements outside the interior');
  end
  near = L + 2;                            % a side's band, its edges, and L further
  nearH = abs(t.x - 12.5) <= near | abs(t.x - 34.5) <= near;
  nearV = abs(t.y - 12.5) <= near | abs(t.y - 38.5) <= near;
  inY = t.y >= 12 - near & t.y <= 39 + near;
  inX = t.x >= 12 - near & t.x <= 35 + near;
  if ~all((nearH & inY) | (nearV & inX))
    error('an element lies off the outline: %s', mat2str([t.x t.y]));
  end
  % Away from the corners the side decides the orientation.
  onH = nearH & ~nearV;
  onV = nearV & ~nearH;
  turn = @(o, want) min(mod(o - want, O), mod(want - o, O));
  if ~any(onH) || ~any(onV) || any(turn(t.orientation(onH), 0) > S) || any(turn(t.orientation(onV), O / 2) > S)
    error('elements of the wrong orientation for their side: %s', mat2str([t.orientation t.x t.y]));
  end
  if any(t.weight <= 0) || max(t.common(:)) <= 0 || any(cellfun(@(c) max(c(:)), t.deformed) <= 0)
    error('weights or canvases empty');
  end
  assert_bits(R, image_responses(images, bank), 'pursue_template left its responses alone');

  % peak_pool + match_score: on a copy shifted by (3, -2) the peak moves by
  % the shift (within the pooling's reach); on noise the score is lower.
  shifted = fixture_image(X, Y, 15, 10, 24, 28);   % rows 15..38, cols 10..37
  Rt = image_responses({shifted, noise{1}}, bank);
  [score, pxs, pys] = score_images(Rt, t, 0.2);
  if abs(pxs(1) - (t.refX + 3)) > L || abs(pys(1) - (t.refY - 2)) > L
    error('peak at (%d, %d), want (%d, %d)', pxs(1), pys(1), t.refX + 3, t.refY - 2);
  end
  if ~(score(1) > score(2))
    error('the fixture scores %g, noise %g', score(1), score(2));
  end
  % render_model: the re-fitted template lies on the shifted outline.
  canv = render_fits(Rt, t, bank, pxs, pys, 1);
  [cx, cy] = find(canv{1} > 0.5 * max(canv{1}(:)));
  near = abs(cx - 15.5) <= h | abs(cx - 37.5) <= h | abs(cy - 10.5) <= h | abs(cy - 36.5) <= h;
  if isempty(cx) || ~all(near)
    error('the re-fitted template is drawn away from the outline');
  end
  if numel(canv{2}) ~= 1
    error('a canvas that was not drawn was allocated at full size');
  end
end

function pipeline_on_a_small_subset()
  out = tempname();
  cleaner = onCleanup(@() remove_dir(out));
  K = 16;
  r = run_pipeline('outDir', out, 'trainFaces', 12, 'testFaces', 16, 'testNonfaces', 16, ...
                   'backgroundPatches', 10, 'elements', K, 'scenes', 1, 'facesPerScene', 2, ...
                   'cascade', false, 'verbose', false);
  t = r.model;
  if numel(t.orientation) ~= K || numel(t.x) ~= K
    error('%d elements, want %d', numel(t.x), K);
  end
  lo = t.L + t.h + 2;
  if any(t.x < lo | t.x > t.size(1) - lo + 1) || any(t.y < lo | t.y > t.size(2) - lo + 1) || ...
     any(t.orientation < 0 | t.orientation >= t.O | t.orientation ~= round(t.orientation))
    error('an element lies outside the image interior');
  end
  if ~isempty(intersect(r.trainIdx, r.testIdx))
    error('training and test faces overlap');
  end
  if ~(mean(r.scorePos) > mean(r.scoreNeg))
    error('held-out faces score %g on average, non-faces %g', mean(r.scorePos), mean(r.scoreNeg));
  end
  if ~(r.ap >= 0 && r.ap <= 1 && r.precision >= 0 && r.precision <= 1 && r.recall >= 0 && r.recall <= 1)
    error('scene figures out of range: AP %g, precision %g, recall %g', r.ap, r.precision, r.recall);
  end
  names = fieldnames(r.files);
  for k = 1:numel(names)
    f = r.files.(names{k});
    if ~exist(f, 'file')
      error('%s was not written', f);
    end
    img = imread(f);
    if size(img, 1) < 50 || size(img, 2) < 50 || numel(unique(img(:))) < 3
      error('%s is not a picture', f);
    end
  end
end

function pipeline_checks_its_options_first()
  % Each bad option fails before any work, with its identifier: the data
  % folder given first does not exist, so a call that got past the checks
  % would fail there (run_pipeline:noData) instead.
  cases = {  % options, identifier, what the message names
    {'elements', '40'}, 'run_pipeline:badOption', 'elements';
    {'elements', 40.5}, 'run_pipeline:badOption', 'elements';
    {'dataDir', 42}, 'run_pipeline:badOption', 'dataDir';
    {'trainFaces', 0}, 'run_pipeline:badOption', 'trainFaces';
    {'halfSize', 40}, 'run_pipeline:badOption', 'halfSize';
    {'verbose', 'yes'}, 'run_pipeline:badOption', 'verbose';
    {'colours', 3}, 'run_pipeline:unknownOption', 'colours';
    {'elements'}, 'run_pipeline:badOptions', 'pairs';
    {'outDir', '/proc/nope'}, 'run_pipeline:outDirNotWritable', '/proc/nope'};
  for k = 1:size(cases, 1)
    expect_error(@() run_pipeline('dataDir', tempname(), 'outDir', tempname(), cases{k, 1}{:}), cases{k, 2}, cases{k, 3});
  end
end

function private_helpers_pass_their_own_tests()
  % pkg test runs the %! blocks of the functions on the path only; those of
  % the private helpers run here.
  folder = fullfile(fileparts(mfilename('fullpath')), '..', '..', 'pipeline', 'private');
  files = dir(fullfile(folder, '*.m'));
  tested = 0;
  for k = 1:numel(files)
    file = fullfile(folder, files(k).name);
    if isempty(regexp(fileread(file), '(^|\n)%!', 'once'))
      continue;
    end
    [passed, total] = test(file, 'quiet');
    assert(total > 0 && passed == total, '%s: %d of %d of its own tests pass', files(k).name, passed, total);
    tested = tested + 1;
  end
  assert(tested > 0, 'no private helper carries tests of its own');
end
