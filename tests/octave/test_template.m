function tests = test_template()
%TEST_TEMPLATE  The public template functions on a small synthetic object:
%   learning, saving, detection at a known scale and angle, suppression,
%   drawing, and the errors of bad calls.
  here = fileparts(mfilename('fullpath'));
  addpath(fullfile(here, '..', '..', 'pipeline'), fullfile(here, '..', '..', 'pipeline', 'private'));
  tests = {@model_survives_save_and_load, @object_found_at_its_scale_and_angle, ...
           @stored_threshold_finds_an_object_between_the_scales, @tail_threshold_is_steadier_than_the_count, ...
           @alarm_threshold_counts_where_no_tail_is_read, @scores_mean_the_same_in_every_photograph, ...
           @suppression_keeps_the_best_of_overlapping_boxes, @suppression_matches_the_plain_walk, ...
           @local_maxima_match_the_plain_form, @kept_resample_matrices_are_those_of_their_sizes, ...
           @fft_size_is_the_next_quick_length, @image_smaller_than_the_model_gives_nothing, ...
           @every_image_size_gives_its_detections, @default_scales_follow_the_examples_size, ...
           @appearance_map_is_the_correlation_of_each_window, @tiles_find_what_the_whole_level_finds, ...
           @standardised_statistics_are_those_of_the_whole_level, @candidates_keep_the_best_in_position_order, ...
           @search_fraction_covers_the_wanted_positions, @long_narrow_levels_score_every_position, @bad_input_gives_its_error, ...
           @bad_model_fields_are_named, @bad_background_gives_its_error, ...
           @help_lists_the_declared_options, @public_help_names_no_private_function};
end

% ---------------------------------------------------------------- fixture

function img = draw_object(img, cr, cc, side, angle)
  % A "T" (a bar across the top, a stem down the middle) SIDE pixels high,
  % centred on (CR, CC) and turned by ANGLE in the (row, column) plane as
  % TURN_ELEMENTS turns elements; sampled 3 x 3 per pixel.
  [R, C] = size(img);
  [sr, sc] = ndgrid(((1:3 * R) - 1) / 3 + 1 / 3, ((1:3 * C) - 1) / 3 + 1 / 3);
  pr = sr - cr; pc = sc - cc;
  u = (cos(angle) * pr + sin(angle) * pc) / side;       % in -1/2 .. 1/2 on the object
  v = (-sin(angle) * pr + cos(angle) * pc) / side;
  bar = u > -0.35 & u < -0.2 & abs(v) < 0.32;
  stem = u >= -0.2 & u < 0.35 & abs(v) < 0.07;
  ink = double(bar | stem);
  ink = reshape(mean(reshape(ink, 3, []), 1), R, 3 * C);
  ink = reshape(mean(reshape(ink', 3, []), 1), C, R)';
  img = img .* (1 - ink) + 0.9 * ink;
end

function model = fixture_model()
  persistent cached;
  if isempty(cached)
    examples = cell(1, 8);
    for k = 1:8
      examples{k} = draw_object(smooth_noise(40, 40, k), 20.5 + mod(k, 2) - 0.5, 20.5, 36, 0);
    end
    background = arrayfun(@(s) smooth_noise(120, 120, 100 + s), 1:4, 'UniformOutput', false);
    cached = template_learn(examples, 'elements', 12, 'halfSize', 3, 'positionShift', 1, 'workingSize', 40, ...
                            'background', background, 'backgroundPatches', 12, 'mirror', false);
  end
  model = cached;
end

function names = help_options(name)
  % The option names NAME's help lists: the 'name' entries that follow its
  % "'name', value" call line, at the indentation of the first, up to the
  % first blank line after them.
  lines = strsplit(help(name), char(10));
  start = find(~cellfun(@isempty, strfind(lines, '''name'', value')), 1);
  names = {};
  indent = [];
  for k = start + 1:numel(lines)
    if isempty(strtrim(lines{k}))
      if ~isempty(names)
        break;
      end
      continue;
    end
    hit = regexp(lines{k}, '^(\s*)''(\w+)''', 'tokens', 'once');
    if ~isempty(hit) && (isempty(indent) || numel(hit{1}) == indent)
      indent = numel(hit{1});
      names{end + 1} = hit{2}; %#ok<AGROW>
    end
  end
end

% ------------------------------------------------------------------ tests

function model_survives_save_and_load()
  model = fixture_model();
  file = [tempname() '.mat'];
  cleaner = onCleanup(@() delete(file));
  save(file, 'model', '-v7');
  loaded = load(file);
  if ~isequal(loaded.model, model)
    error('the loaded model differs from the saved one');
  end
  scene = draw_object(smooth_noise(90, 100, 7), 45, 50, 40, 0);
  want = template_detect(model, scene, 'scales', [0.8 1 1.25]);
  got = template_detect(loaded.model, scene, 'scales', [0.8 1 1.25]);
  if isempty(want) || ~isequal(got, want)
    error('the loaded model detects otherwise: %s against %s', mat2str(got, 4), mat2str(want, 4));
  end
end

function object_found_at_its_scale_and_angle()
  model = fixture_model();
  cr = 80; cc = 110; side = 1.5 * model.size(1);
  scene = draw_object(smooth_noise(160, 200, 9), cr, cc, 1.5 * 36, pi / 8);
  [dets, info] = template_detect(model, scene, 'rotations', [-pi / 8, 0, pi / 8], 'scales', [1 1.25 1.5 1.75]);
  if size(dets, 2) ~= 7 || isempty(dets) || any(diff(dets(:, 7)) > 0)
    error('no detections, or not best first: %s', mat2str(dets, 4));
  end
  truth = [cc - side / 2 + 0.5, cr - side / 2 + 0.5, side, side];
  best = dets(1, :);
  if box_overlap(best(1:4), truth) < 0.5 || best(6) ~= 1.5 || abs(best(5) - pi / 8) > 1e-12
    error('best detection %s, want the box %s at scale 1.5 and angle pi/8', mat2str(best, 4), mat2str(truth, 4));
  end
  seconds = cellfun(@(f) info.(f), {'scoring', 'candidates', 'total'}, 'UniformOutput', false);
  if ~isequal(fieldnames(info)', {'scales', 'scoring', 'candidates', 'total'}) || ~isequal(info.scales, [1 1.25 1.5 1.75]) || ...
     ~all(cellfun(@(v) isscalar(v) && isfinite(v) && v >= 0, seconds))
    error('INFO has the fields %s and scales %s', strjoin(fieldnames(info)', ', '), mat2str(info.scales, 4));
  end
  % The picture: the input's size, RGB, coloured where the object is.
  picture = template_draw(model, scene, dets(1, :));
  if ~isequal(size(picture), [160 200 3]) || any(picture(:) < 0 | picture(:) > 1)
    error('template_draw gives a %s picture', mat2str(size(picture)));
  end
  colour = any(abs(picture - picture(:, :, [2 3 1])) > 0.05, 3);
  [r, c] = find(colour);
  if isempty(r) || any(r < truth(2) - 2 | r > truth(2) + truth(4) + 2 | c < truth(1) - 2 | c > truth(1) + truth(3) + 2)
    error('template_draw colours pixels outside the detection''s box');
  end
end

function stored_threshold_finds_an_object_between_the_scales()
  % The default threshold is where the exponential tail of the validation
  % scenes' best false windows expects one false detection per megapixel
  % (template_learn's defaults: falseAlarms 1, thresholdTail 20 per
  % megapixel, at least 5 windows), and it keeps an object at a size the
  % pyramid does not hold.
  model = fixture_model();
  v = model.validation;
  rule = model.thresholdRule;
  if ~(v.examples > 0 && any(v.hit) && numel(v.score) == numel(v.hit) && ischar(rule.rule) && rule.megapixels > 0)
    error('the model holds no validation windows: %d examples, %d hits', v.examples, sum(v.hit));
  end
  negatives = sort(v.score(~v.hit & isfinite(v.score)), 'descend');
  n = max(5, round(20 * rule.megapixels));
  if numel(negatives) <= n
    error('the fixture gives %d false validation windows, too few for a tail of %d', numel(negatives), n);
  end
  base = negatives(n + 1);
  meanExcess = mean(negatives(1:n) - base);
  want = base + meanExcess * log(n / rule.megapixels);
  expectedAbove = n * exp(-(model.threshold - base) / meanExcess) / rule.megapixels;
  if rule.tailWindows ~= n || abs(model.threshold - want) > 1e-9 * max(1, abs(want)) || abs(expectedAbove - 1) > 1e-9 || ...
     abs(rule.falseAlarmsPerMegapixel - sum(~v.hit & v.score > model.threshold) / rule.megapixels) > 1e-12 || ...
     abs(rule.recall - sum(v.hit & v.score > model.threshold) / v.examples) > 1e-12 || ...
     rule.tailBase ~= base || abs(rule.tailMeanExcess - meanExcess) > 1e-12
    error('threshold %.4f from a tail of %d windows (base %.4f, mean excess %.4f); want %.4f from %d windows (base %.4f, mean excess %.4f)', ...
          model.threshold, rule.tailWindows, rule.tailBase, rule.tailMeanExcess, want, n, base, meanExcess);
  end
  side = 1.3 * model.size(1);                    % between the pyramid's 1.19 and 1.41
  scene = draw_object(smooth_noise(150, 170, 11), 70, 90, 1.3 * 36, 0);
  dets = template_detect(model, scene);
  truth = [90 - side / 2 + 0.5, 70 - side / 2 + 0.5, side, side];
  if isempty(dets) || box_overlap(dets(1, 1:4), truth) < 0.5
    error('at the stored threshold %.2f the best detection is %s, want the box %s', model.threshold, mat2str(dets(1:min(1, end), :), 4), mat2str(truth, 4));
  end
end

function tail_threshold_is_steadier_than_the_count()
  % False windows whose scores are exponential (rate 1), 4000 in two
  % megapixels: one per megapixel lies above log(2000). Over 40 draws the
  % tail's threshold lands on that on average, and nearer it than the cut
  % that counts the best three false windows.
  wanted = log(2000);
  errors = zeros(40, 2);
  for k = 1:40
    rand('state', k);
    score = [-log(rand(4000, 1)); 20 + rand(5, 1)];
    hit = [false(4000, 1); true(5, 1)];
    [t, found, alarms, tail] = alarm_threshold(score, hit, 1, 2, 20);
    if tail.windows ~= 40 || found ~= 5 || alarms ~= sum(score(~hit) > t)
      error('draw %d: a tail of %d windows, %d hits and %d false windows above %.3f', k, tail.windows, found, alarms, t);
    end
    counted = alarm_threshold(score, hit, 1, 2, 0);
    errors(k, :) = [t counted] - wanted;
  end
  if ~(abs(mean(errors(:, 1))) < 0.25 && mean(abs(errors(:, 1))) < mean(abs(errors(:, 2))))
    error('mean error from log(2000): %.3f by the tail; mean distance %.3f by the tail, %.3f by the count', ...
          mean(errors(:, 1)), mean(abs(errors(:, 1))), mean(abs(errors(:, 2))));
  end
end

function alarm_threshold_counts_where_no_tail_is_read()
  % Where no tail can be read, the threshold is the lowest cut between
  % unequal scores with at most floor(falseAlarms * megapixels) false
  % windows above it. Each row: scores, hits, falseAlarms, megapixels,
  % tail per megapixel, why the tail is not read, and the cut wanted
  % (between the two scores named).
  many = -(1:30)';
  cases = {
    [5; 4; 4; 3; 2], logical([1 0 0 1 0]'), 1, 1, 0, 'no tail asked for', [5 4];
    [9; many], [true; false(30, 1)], 0, 1, 20, 'no false window allowed', [9 -1];
    [5; 4; 3; 2; 1], logical([1 0 0 0 0]'), 1, 1, 20, 'four false windows, too few', [4 3];
    [9; many], [true; false(30, 1)], 6, 1, 5, 'the count wanted reaches the tail''s base', [-6 -7];
    [9; zeros(8, 1); -1], [true; false(9, 1)], 1, 1, 5, 'every tail window at its base', [9 0];
    [10; -Inf(50, 1); -(1:5)'], [true; false(55, 1)], 1, 1, 5, 'five false windows that score, too few', [-1 -2]};
  for k = 1:size(cases, 1)
    [score, hit, falseAlarms, megapixels, perMegapixel, why, between] = cases{k, :};
    [t, found, alarms, tail] = alarm_threshold(score, hit, falseAlarms, megapixels, perMegapixel);
    if tail.windows ~= 0 || t ~= mean(between) || found ~= sum(hit & score > t) || alarms ~= sum(~hit & score > t)
      error('%s: threshold %g (tail of %d windows), %d hits, %d false above it; want the cut %g', why, t, tail.windows, found, alarms, mean(between));
    end
  end
  % False windows that never score (-Inf, too flat) are not in the tail,
  % and the tail holds at least five windows (here 2 per megapixel asked).
  score = [10; -Inf(50, 1); -(1:10)'];
  hit = [true; false(60, 1)];
  [t, ~, ~, tail] = alarm_threshold(score, hit, 1, 1, 2);
  want = -6 + mean(-(1:5) + 6) * log(5);
  if tail.windows ~= 5 || abs(t - want) > 1e-12
    error('with unscored false windows: threshold %g from %d windows, want %g from 5', t, tail.windows, want);
  end
end

function scores_mean_the_same_in_every_photograph()
  % The calibrated score of a window does not depend on the rest of the
  % photograph: the object scores the same beside a busy texture as on
  % its own; blank and flat images, and one holding a square one grey
  % level brighter, give nothing at the defaults.
  model = fixture_model();
  quiet = draw_object(smooth_noise(120, 120, 5), 60, 60, 40, 0);
  busy = [quiet, smooth_noise(120, 120, 6) + 0.6 * (mod(ndgrid(1:120, 1:120), 6) < 3)];
  a = template_detect(model, quiet, 'scales', 1, 'maxDetections', 1);
  b = template_detect(model, busy, 'scales', 1, 'maxDetections', 1, 'threshold', -Inf);
  if isempty(a) || isempty(b) || ~isequal(a(1, 1:6), b(1, 1:6)) || abs(a(1, 7) - b(1, 7)) > 1e-3
    error('the object scores %s alone and %s beside a texture', mat2str(a, 6), mat2str(b, 6));
  end
  [u, v] = ndgrid(1:100, 1:120);
  for img = {zeros(100, 120), 0.5 + zeros(100, 120), 0.5 + (abs(u - 50) < 15 & abs(v - 60) < 15) / 255}
    dets = template_detect(model, img{1});
    if ~isequal(size(dets), [0 7])
      error('a flat image gives %d detections', size(dets, 1));
    end
  end
  % Standardised per photograph (the option), the same square stands out.
  if isempty(template_detect(model, img{1}, 'normalize', true))
    error('standardised scores find nothing on the square: the test image is too plain to test the calibration');
  end
end

function suppression_keeps_the_best_of_overlapping_boxes()
  cases = {  % boxes, scores, overlap, limit, inside, kept (best first)
    [0 0 10 10; 1 1 10 10; 30 30 10 10], [0.5 0.9 0.7], 0.3, Inf, 1, [2; 3];
    [0 0 10 10; 1 1 10 10; 30 30 10 10], [0.5 0.9 0.7], 0.9, Inf, 1, [2; 3; 1];
    [0 0 10 10; 5 0 10 10; 10 0 10 10], [3 2 1], 0.3, Inf, 1, [1; 3];   % 1 and 3 only touch
    [0 0 10 10; 50 0 10 10; 100 0 10 10], [1 3 2], 0.3, 2, 1, [2; 3];
    [0 0 10 10; 0 0 10 10], [1 1], 0.3, Inf, 1, 1;                    % a tie keeps the first
    [0 0 20 20; 2 2 8 8; 15 15 10 10], [2 1 0.5], 0.3, Inf, 0.7, [1; 3];  % 2 lies wholly in 1, 3 a quarter
    [0 0 20 20; 2 2 8 8; 15 15 10 10], [2 1 0.5], 0.3, Inf, 0.2, 1;
    [0 0 20 20; 2 2 8 8; 15 15 10 10], [2 1 0.5], 0.3, Inf, 1, [1; 2; 3]};
  for k = 1:size(cases, 1)
    [boxes, scores, overlap, limit, inside, want] = cases{k, :};
    got = suppress_overlaps(boxes, scores, overlap, limit, inside);
    if ~isequal(got, want)
      error('case %d: kept %s, want %s', k, mat2str(got'), mat2str(want'));
    end
  end
  iou = box_overlap([0 0 10 10], [5 0 10 10; 0 0 10 10; 20 20 1 1]);
  if max(abs(iou - [50 / 150, 1, 0])) > 1e-15
    error('box_overlap gives %s', mat2str(iou));
  end
end

function suppression_matches_the_plain_walk()
  % Many candidates as a pyramid gives them (boxes of a few sizes, tied
  % scores, whole and fractional corners): the same boxes kept, in the
  % same order, as the plain walk over every box (ref_suppress_overlaps).
  cases = {  % count, overlap, limit, inside, whole corners
    2000, 0.3, 400, 0.7, false;
    2000, 0.3, Inf, 1, true;
    1500, 0.6, 25, 0.7, true;
    1500, 0, Inf, 0.2, false;
    1, 0.3, 400, 0.7, false;
    300, 1, 1, 1, false;
    300, 0.3, 0, 0.7, false;
    300, 0.3, 2.5, 0.7, false;                          % a fractional limit
    300, 0.3, 0.5, 0.7, true};
  rand('state', 11);
  for k = 1:size(cases, 1)
    [count, overlap, limit, inside, whole] = cases{k, :};
    side = 20 * 2 .^ (randi(8, count, 1) / 4);
    boxes = [rand(count, 2) * 400, side, side .* (0.8 + 0.4 * rand(count, 1))];
    if whole
      boxes(:, 1:2) = round(boxes(:, 1:2));
    end
    scores = round(randn(count, 1) * 20) / 4;          % many ties
    scores(1:7:end) = -Inf;
    want = ref_suppress_overlaps(boxes, scores, overlap, limit, inside);
    got = suppress_overlaps(boxes, scores, overlap, limit, inside);
    if ~isequal(got, want)
      error('case %d: %d boxes kept, the plain walk keeps %d (first difference at %d)', k, numel(got), numel(want), ...
            find([got(1:min(end, numel(want))) ~= want(1:min(end, numel(got))); true], 1));
    end
    if isempty(want) && limit >= 1
      error('case %d keeps nothing: the fixture tests nothing', k);
    end
  end
end

function local_maxima_match_the_plain_form()
  % Maps of every thin and square shape, single and double, with plateaus
  % (ties between neighbours), NaN, -Inf and Inf: the same maxima, scores
  % and positions, bit for bit, as the plain two passes on the map's own
  % shape (ref_local_maxima), with the scores' centre and spread 0.25 and
  % 1.5, and 0 and 1 (the scores are then the map's values). Thresholds of
  % 1.6 and 2.6 leave few positions above them (the tops of the plateaus
  % and Inf), so that only those are compared with their neighbours.
  cases = {  % rows, columns, class, threshold
    1, 1, 'single', -Inf;
    1, 9, 'single', -Inf;
    9, 1, 'double', -Inf;
    2, 2, 'single', -Inf;
    2, 7, 'double', 0;
    3, 3, 'single', -Inf;
    40, 3, 'single', -Inf;
    3, 40, 'double', -Inf;
    57, 64, 'single', -Inf;
    64, 57, 'single', 0.5;
    0, 0, 'single', -Inf;
    0, 4, 'double', -Inf;
    1, 1, 'single', 1.6;
    1, 30, 'single', 1.6;
    30, 1, 'double', 1.6;
    2, 40, 'single', 1.6;
    57, 64, 'single', 1.6;
    64, 57, 'double', 1.6};
  scoring = [0.25 1.5; 0 1];  % centre, spread
  cases = [[cases; cases], num2cell(kron(scoring, ones(rows(cases), 1)))];
  cases(end / 2 + 1:end, 4) = num2cell([cases{end / 2 + 1:end, 4}] + 1);
  rand('state', 12);
  for k = 1:size(cases, 1)
    [m, n, type, threshold, centre, spread] = cases{k, :};
    S = cast(round(rand(m, n) * 6) / 2, type);       % many ties
    S(rand(m, n) < 0.1) = NaN;
    S(rand(m, n) < 0.05) = -Inf;
    S(rand(m, n) < 0.02) = Inf;
    want = cell(1, 4);
    got = cell(1, 4);
    [want{:}] = ref_local_maxima(S, centre, spread, threshold);
    [got{:}] = local_maxima(S, centre, spread, threshold);
    if ~isequal(cellfun(@size, got, 'UniformOutput', false), cellfun(@size, want, 'UniformOutput', false)) || ...
       ~isequal(bits(got), bits(want))
      error('case %d (%d x %d %s): %d maxima, the plain form finds %d', k, m, n, type, numel(got{4}), numel(want{4}));
    end
    if m * n >= 9 && isempty(want{4})
      error('case %d finds no maximum: the fixture tests nothing', k);
    end
  end
end

function kept_resample_matrices_are_those_of_their_sizes()
  % Requests of many sizes, repeated and interleaved, more of them than are
  % kept: each answer is the matrix built afresh for its own size.
  sizes = [75 25 0 75; 25 75 0 25; 120 360 6 132; 120 360 6 140; 360 120 6 372; 120 361 6 132; 1 5 2 5];
  sizes = [sizes; [(30:330)', (400:-1:100)', repmat([6 0], 301, 1)]];
  sizes(end - 300:end, 4) = sizes(end - 300:end, 1) + 12;
  order = [1:7, 8:2:size(sizes, 1), 1:7, 9:2:size(sizes, 1), 7:-1:1];
  got = cell(1, numel(order));
  for k = 1:numel(order)
    got{k} = resample_matrix(sizes(order(k), 1), sizes(order(k), 2), sizes(order(k), 3), sizes(order(k), 4));
  end
  for k = 1:numel(order)
    clear resample_matrix;                             % nothing kept: built afresh
    want = resample_matrix(sizes(order(k), 1), sizes(order(k), 2), sizes(order(k), 3), sizes(order(k), 4));
    if ~isequal(size(got{k}), [sizes(order(k), 4), sizes(order(k), 2)]) || ~isequal(got{k}, want)
      error('request %d (%s) answered with another matrix', k, mat2str(sizes(order(k), :)));
    end
  end
end

function fft_size_is_the_next_quick_length()
  % The smallest 2^a 3^b 5^c >= m with a <= 6, from every such product up
  % to 2^18 listed by three loops, for every length up to 5000 and a few
  % beyond the lengths the function lists first.
  quick = [];
  for a = 0:6
    for b = 0:12
      for c = 0:8
        quick(end + 1) = 2 ^ a * 3 ^ b * 5 ^ c; %#ok<AGROW>
      end
    end
  end
  quick = sort(quick(quick <= 2 ^ 18));
  for m = [0.5, 1:5000, 6000.5, 123457, 4321]
    want = quick(find(quick >= m, 1));
    if fft_size(m) ~= want
      error('fft_size(%g) is %d, want %d', m, fft_size(m), want);
    end
  end
end

function image_smaller_than_the_model_gives_nothing()
  model = fixture_model();
  for img = {zeros(39, 100), zeros(100, 20, 'single'), uint8(zeros(5, 5, 3))}
    dets = template_detect(model, img{1}, 'scales', [1 2]);
    if ~isequal(size(dets), [0 7])
      error('a %s image gives a %s result', mat2str(size(img{1})), mat2str(size(dets)));
    end
  end
end

function every_image_size_gives_its_detections()
  % Every size from the model's own up: an M x 7 result, whether a map
  % holds one local maximum, none above the threshold, or many (a single
  % row or column of positions among them).
  model = fixture_model();
  X = model.size(1);
  for r = X + [0 1 9]
    for c = X + [0 2 13]
      img = draw_object(smooth_noise(r, c, r + c), r / 2, c / 2, 36, 0);
      for threshold = {[], -Inf}
        dets = template_detect(model, img, 'threshold', threshold{1});
        if size(dets, 2) ~= 7 || ~isa(dets, 'double')
          error('a %d x %d image gives a %s %s result', r, c, mat2str(size(dets)), class(dets));
        end
      end
    end
  end
end

function default_scales_follow_the_examples_size()
  % From half the examples' size to four times it, as multiples of the
  % working size, but never below a third of it; clipped to the image.
  model = fixture_model();                   % examples of the working size
  [~, info] = template_detect(model, zeros(170, 170));
  if abs(min(info.scales) - 2 ^ -1) > 1e-12 || abs(max(info.scales) - 4) > 1e-12 || any(abs(diff(log2(info.scales)) - 0.25) > 1e-12)
    error('examples of the working size: scales %s, want 0.5 .. 4 in steps of 2^(1/4)', mat2str(info.scales, 4));
  end
  model.exampleSize = model.size / 4;        % enlarged four times: 10 x 10 examples
  [~, info] = template_detect(model, zeros(170, 170));
  if abs(min(info.scales) - 2 ^ (-6 / 4)) > 1e-12 || abs(max(info.scales) - 1) > 1e-12
    error('examples enlarged 4 times: scales %s, want 2^(-6/4) .. 1', mat2str(info.scales, 4));
  end
  [~, info] = template_detect(model, zeros(50, 60));
  if max(info.scales) * model.size(1) > 50
    error('a 50 x 60 image is searched at scale %g', max(info.scales));
  end
end

function appearance_map_is_the_correlation_of_each_window()
  % Against the correlation of each window taken one by one, at a
  % reference position off the centre; a flat window and the places
  % where the window does not fit give 0.
  rand('state', 7);
  T = rand(5, 4);
  T = T - mean(T(:));
  T = T / norm(T(:));
  img = rand(13, 11);
  img(1:6, 1:5) = 0.25;                       % the window at top-left (1, 1) is flat
  refX = 2; refY = 3;
  C = appearance_map(img, T, refX, refY);
  want = zeros(size(img));
  for i = 1:13 - 5 + 1
    for j = 1:11 - 4 + 1
      w = img(i:i + 4, j:j + 3);
      w = w - mean(w(:));
      if norm(w(:)) > 1e-9
        want(i + refX - 1, j + refY - 1) = sum(w(:) .* T(:)) / norm(w(:));
      end
    end
  end
  if ~isequal(size(C), size(img)) || max(abs(C(:) - want(:))) > 1e-5 || C(refX, refY) ~= 0
    error('appearance_map differs from the window-by-window correlation by %g', max(abs(C(:) - want(:))));
  end
  % A model without the picture (learned before it was kept) detects with
  % its template alone.
  model = fixture_model();
  img = draw_object(smooth_noise(90, 100, 3), 45, 50, 40, 0);
  alone = template_detect(model, img, 'normalize', true, 'appearance', 0, 'threshold', -Inf);
  old = rmfield(rmfield(model, 'appearance'), 'scoring');
  if ~isequal(template_detect(old, img, 'normalize', true, 'threshold', -Inf), alone)
    error('a model without its appearance picture detects otherwise than with appearance 0');
  end
  both = template_detect(model, img, 'normalize', true, 'threshold', -Inf);
  if isequal(both(:, 7), alone(:, 7))
    error('the appearance term changes no score');
  end
  % The object's own picture correlates 1 with itself.
  C = appearance_map(T, T, 3, 2);
  if abs(C(3, 2) - 1) > 1e-5 || nnz(C) ~= 1
    error('a picture against itself gives %g at the reference and %d nonzero values', C(3, 2), nnz(C));
  end
end

function tiles_find_what_the_whole_level_finds()
  % Levels cut into many tiles (cores of 48 positions, so every stage's
  % reach crosses a tile's edge) give the detections of whole levels, with
  % the default scores and the standardised ones, at several angles, with
  % a flat band whose local means fall below the level's floor. The
  % scores may differ by rounding only: the filtering's FFTs and the
  % equalization's single-precision running sums are taken over other
  % extents, so the tiles' responses round otherwise; the running sums'
  % error grows with the extent they start from and is largest for weak
  % windows, whose local means lie near the floor. Local maxima far below
  % the threshold tie with a neighbour up to that rounding, so they are
  % compared down to a score of -6 only.
  model = fixture_model();
  scene = draw_object(smooth_noise(150, 190, 13), 70, 120, 1.25 * 36, 0);
  scene = draw_object(scene, 100, 45, 40, pi / 8);
  scene(1:30, :) = 0.3;                      % flat: divided by the level's floor
  cases = {  % options, largest score difference allowed
    {}, 1e-3;
    {'normalize', true}, 1e-3;
    {'normalize', true, 'appearance', 0}, 1e-3;
    {'threshold', -6, 'maxDetections', Inf, 'overlap', 1, 'inside', 1}, 5e-3};  % 76 local maxima, weak ones among them
  % The template's score and the correlation, as the calibration weighs
  % them into the log-odds.
  scale = [abs(model.scoring.weights(1:2)), 1];
  for k = 1:size(cases, 1)
    common = [cases{k, 1}, {'rotations', [-pi / 8, 0, pi / 8], 'scales', [0.75 1.25]}];
    [whole, ~, wholeFeatures] = template_detect(model, scene, common{:});
    [tiled, ~, tiledFeatures] = template_detect(model, scene, common{:}, 'tileSize', 48);
    if isempty(whole) || ~isequal(size(tiled), size(whole)) || ~isequal(tiled(:, 1:6), whole(:, 1:6)) || ...
       max(abs(tiled(:, 7) - whole(:, 7))) > cases{k, 2} || max(max(abs(tiledFeatures - wholeFeatures) .* scale)) > cases{k, 2}
      error('case %d: tiles give %d detections, whole levels %d; largest score difference %g', k, size(tiled, 1), ...
            size(whole, 1), max([0; abs(tiled(1:min(end, size(whole, 1)), 7) - whole(1:min(end, size(tiled, 1)), 7))]));
    end
  end
end

function standardised_statistics_are_those_of_the_whole_level()
  % Sums taken over the tiles of a level, in any cut, give the mean and
  % deviation of the whole level's maps, and of the standardised score
  % they make with or without the correlation.
  randn('state', 3);
  T = single(5 + 2 * randn(30, 20));
  C = 0.3 * randn(30, 20) + 0.2 * double(T);
  cuts = {1:30, [1:7; 8:14; 15:21; 22:28], {1:4, 5:30}};
  for weight = [0 0.5 2]
    zT = (double(T(:)) - mean(double(T(:)))) / std(double(T(:)));
    zC = (C(:) - mean(C(:))) / std(C(:));
    z = zT + weight * zC;
    for k = 1:numel(cuts)
      parts = cuts{k};
      if ~iscell(parts)
        parts = num2cell(parts, 2);
      end
      parts{end} = parts{end}(1):30;              % the rows left over
      sums = cell(1, numel(parts));
      for i = 1:numel(parts)
        t = double(T(parts{i}, :));
        c = C(parts{i}, :);
        sums{i} = {[numel(t), sum(t(:)), sum(t(:) .^ 2), sum(c(:)), sum(c(:) .^ 2), sum(t(:) .* c(:))]};
      end
      st = score_statistics(sums, weight);
      st = st{1};
      got = [st.meanT, st.stdT, st.meanC, st.stdC, st.centre, st.deviation];
      want = [mean(double(T(:))), std(double(T(:))), mean(C(:)), std(C(:)), mean(z) * (weight > 0) + mean(double(T(:))) * (weight == 0), ...
              std(z) * (weight > 0) + std(double(T(:))) * (weight == 0)];
      if max(abs(got - want) ./ max(1, abs(want))) > 1e-10
        error('weight %g, cut %d: statistics %s, want %s', weight, k, mat2str(got, 8), mat2str(want, 8));
      end
    end
  end
  % A constant map has deviation realmin, not 0 or NaN.
  st = score_statistics({{[4, 8, 16, 0, 0, 0]}}, 0);
  if st{1}.deviation ~= realmin || st{1}.centre ~= 2
    error('a constant map gives centre %g and deviation %g', st{1}.centre, st{1}.deviation);
  end
end

function candidates_keep_the_best_in_position_order()
  % Each angle's maxima are taken in the order of the level's positions,
  % the best LIMIT of them when there are more (a tie keeps the earlier
  % position), each as the template's box in image pixels.
  model = struct('size', [10 8], 'refX', 5, 'refY', 4);
  level.sx = 2;
  level.sy = 1.5;
  %              px py score  T    C    D   key
  level.peaks = {[7  4  1.0   11   0.1  1   30;
                  5  4  3.0   12   0.2  2   10;
                  6  9  2.0   13   0.3  3   20;
                  9  5  3.0   14   0.4  4   15], zeros(0, 7)};
  cases = {  % limit, rows of peaks kept, in order
    10, [2 4 3 1];
    2, [2 4];
    3, [2 4 3]};
  for k = 1:size(cases, 1)
    [candidates, features] = level_candidates(model, level, 1.25, [0 0.5], cases{k, 1});
    hit = level.peaks{1}(cases{k, 2}, :);
    px = hit(:, 1);
    py = hit(:, 2);
    boxes = [(py - 4) * 1.5 + 0.5, (px - 5) * 2 + 0.5, repmat([8 * 1.5, 10 * 2], numel(px), 1)];
    want = [boxes, repmat([0, 1.25], numel(px), 1), hit(:, 3)];
    if ~isequal(candidates{1}, want) || ~isequal(features{1}, hit(:, 4:6)) || ~isequal(size(candidates{2}), [0 7])
      error('limit %d: candidates %s, want %s', cases{k, 1}, mat2str(candidates{1}), mat2str(want));
    end
  end
end

function search_fraction_covers_the_wanted_positions()
  % MATCH_SCORE's region for the fraction found covers the wanted runs and
  % stays inside the map, widened where one axis is far longer than the
  % other; without widening, one position less on the wider side would
  % not cover them.
  cases = {  % m, n, rows, cols, widened
    10, 10, 1:10, 1:10, false;
    11, 9, 1:11, 3:7, true;
    100, 40, 20:30, 1:5, false;
    100, 40, 90:100, 18:22, true;
    7, 300, 4, 150:299, true;
    3000, 40, 17:2985, 16:24, true;
    64, 64, 33, 33, false};
  region = @(n, F) [floor((n * 0.5 - n * F) + 0.5), floor((n * F + n * 0.5) + 0.5)];
  for k = 1:size(cases, 1)
    [m, n, rows, cols, wide] = cases{k, :};
    [F, pad] = search_fraction(m, n, rows, cols);
    rows = rows + pad(1);
    cols = cols + pad(2);
    m = m + 2 * pad(1);
    n = n + 2 * pad(2);
    a = region(m, F);
    b = region(n, F);
    if a(1) < 1 || b(1) < 1 || a(2) > m || b(2) > n || a(1) > rows(1) || a(2) < rows(end) || b(1) > cols(1) || b(2) < cols(end) || ...
       any(pad) ~= wide
      error('case %d: F %g, widened by %s, gives rows %d .. %d and columns %d .. %d', k, F, mat2str(pad), a, b);
    end
    smaller = F - 1 / min(m, n);                     % one position less on the shorter axis, or more on the longer
    a = region(m, smaller);
    b = region(n, smaller);
    if ~wide && F > 0 && a(1) <= rows(1) && a(2) >= rows(end) && b(1) <= cols(1) && b(2) >= cols(end)
      error('case %d: F %g is not the smallest; %g covers the positions too', k, F, smaller);
    end
  end
end

function long_narrow_levels_score_every_position()
  % A level far longer than it is wide, in one tile (none: 'tileSize'
  % Inf, or one larger than the level), finds the local maxima that small
  % tiles find, its ends among them, their scores up to the rounding of
  % weak windows (5e-3, as for tiles).
  [model, scene] = template_example();
  img = repmat(scene(:, 1:40), 16, 1);                % 1536 x 40: 9 columns of positions
  every = {'scales', 1, 'threshold', -Inf, 'maxDetections', Inf, 'overlap', 1, 'inside', 1};
  tiled = template_detect(model, img, every{:}, 'tileSize', 200);
  if isempty(tiled) || min(tiled(:, 2)) > 8 || max(tiled(:, 2)) < size(img, 1) - 40
    error('the tiles find local maxima in rows %g .. %g only', min(tiled(:, 2)), max(tiled(:, 2)));
  end
  for side = {Inf, 5000}
    whole = template_detect(model, img, every{:}, 'tileSize', side{1});
    if ~isequal(size(whole), size(tiled)) || ~isequal(sortrows(whole(:, 1:6)), sortrows(tiled(:, 1:6))) || ...
       max(abs(sort(whole(:, 7)) - sort(tiled(:, 7)))) > 5e-3
      error('tileSize %g: %d detections, in rows %g .. %g; tiles of 200 give %d', side{1}, size(whole, 1), ...
            min([Inf; whole(:, 2)]), max([-Inf; whole(:, 2)]), size(tiled, 1));
    end
  end
end

function help_lists_the_declared_options()
  % The options each public function's help lists are those it declares,
  % in the same order.
  cases = {  % function, its table of options
    'template_detect', detect_options();
    'template_learn', learn_options();
    'run_pipeline', pipeline_options();
    'template_detect_files', detect_files_options()};
  for k = 1:size(cases, 1)
    listed = help_options(cases{k, 1});
    declared = cases{k, 2}(:, 1)';
    if ~isequal(listed, declared)
      error('%s: the help lists %s; the table declares %s', cases{k, 1}, strjoin(listed, ', '), strjoin(declared, ', '));
    end
  end
end

function public_help_names_no_private_function()
  % The help of a public function describes what it does, never a helper
  % that a user cannot call, and its See also line lists public functions
  % and plug-ins only.
  here = fileparts(mfilename('fullpath'));
  folder = fullfile(here, '..', '..', 'pipeline');
  names = @(pattern) regexprep({dir(pattern).name}, '\.m$', '');
  hidden = names(fullfile(folder, 'private', '*.m'));
  public = names(fullfile(folder, '*.m'));
  callable = [public, names(fullfile(here, '..', '..', 'toolbox', '*.m'))];
  if isempty(hidden) || isempty(public) || ~all(ismember(plugin_names(), callable))
    error('the functions of %s or the plug-ins'' help files were not found', folder);
  end
  for k = 1:numel(public)
    text = help(public{k});
    named = hidden(cellfun(@(h) ~isempty(regexpi(text, ['(?<![\w])' h '(?![\w])'], 'once')), hidden));
    if ~isempty(named)
      error('the help of %s names %s', public{k}, strjoin(named, ', '));
    end
    seeAlso = regexp(text, 'See also(.*?)(\n\s*\n|$)', 'tokens', 'once');
    if ~isempty(seeAlso)
      listed = lower(regexp(seeAlso{1}, '[A-Za-z]\w*', 'match'));
      other = setdiff(listed, callable);
      if isempty(listed) || ~isempty(other)
        error('the See also line of %s lists %s', public{k}, strjoin([{'nothing'}, other], ', '));
      end
    end
  end
end

function bad_input_gives_its_error()
  model = fixture_model();
  broken = rmfield(model, 'weight');
  cases = {  % call, identifier, what the message names
    @() template_learn({}), 'template_learn:noImages', 'non-empty';
    @() template_learn({smooth_noise(40, 40, 1), smooth_noise(40, 41, 2)}), 'template_learn:sizeMismatch', 'example 2';
    @() template_learn({smooth_noise(40, 40, 1), 'text'}), 'template_learn:badImage', 'example 2';
    @() template_learn({smooth_noise(40, 40, 1), zeros(40)}), 'template_learn:flatExample', 'example 2';
    @() template_learn(repmat({0.5 + zeros(40)}, 1, 4)), 'template_learn:flatExample', 'example 1';
    @() template_learn({zeros(40)}, 'colours', 3), 'template_learn:unknownOption', 'colours';
    @() template_learn({zeros(40)}, 'elements', '40'), 'template_learn:badOption', 'elements';
    @() template_learn({zeros(40)}, 'elements', 40.5), 'template_learn:badOption', 'elements';
    @() template_detect(model, 'photo.png'), 'template_detect:badImage', 'IMAGE';
    @() template_detect(model, int32(zeros(50))), 'template_detect:badImage', 'int32';
    @() template_detect(model, zeros(50), 'angles', 0), 'template_detect:unknownOption', 'angles';
    @() template_detect(model, zeros(50), 'overlap', 2), 'template_detect:badOption', 'overlap';
    @() template_detect(model, zeros(50), 'rotations', [-20 0 20]), 'template_detect:badOption', 'radians';
    @() template_detect(model, zeros(50), 'threshold', 'high'), 'template_detect:badOption', 'threshold';
    @() template_detect(broken, zeros(50)), 'template_detect:badModel', 'weight';
    @() template_detect(setfield(model, 'appearance', zeros(3)), zeros(50)), 'template_detect:badModel', 'appearance';
    @() template_detect(model, zeros(50), 'appearance', -1), 'template_detect:badOption', 'appearance';
    @() template_detect(42, zeros(50)), 'template_detect:badModel', 'struct';
    @() template_detect(model, sparse(template_pixel_limit() + 1, 1)), 'template_detect:tooLarge', '268435457 x 1';   % its size alone is read
    @() template_detect(model, zeros(50), 'tileSize', 0), 'template_detect:badOption', 'tileSize';
    @() template_draw(broken, zeros(50), zeros(0, 7)), 'template_draw:badModel', 'weight';
    @() template_draw(model, zeros(50), zeros(1, 6)), 'template_draw:badDetections', 'M x 7';
    @() template_detect_files(model, 42), 'template_detect_files:badFiles', 'names'};
  for k = 1:size(cases, 1)
    expect_error(cases{k, 1}, cases{k, 2}, cases{k, 3});
  end
end

function bad_model_fields_are_named()
  % Each corrupt field is refused before any work, naming the field and
  % what it must be.
  model = fixture_model();
  K = model.K;
  bad = {  % field, value, what the message says
    'orientation', 99 + zeros(K, 1), '0 .. O-1';
    'orientation', -ones(K, 1), '0 .. O-1';
    'orientation', 0.5 + zeros(K, 1), 'whole';
    'x', 1e6 + zeros(K, 1), '1 .. X';
    'y', zeros(K, 1), '1 .. Y';
    'weight', NaN(K, 1), 'finite';
    'offset', zeros(K + 1, 1), 'K =';
    'refX', -5, 'refX';
    'refY', 1e3, 'refY';
    'floorFraction', -1, '[0, 1)';
    'floorFraction', 1, '[0, 1)';
    'filterScales', NaN, 'filterScales';
    'filterScales', [], 'non-empty';
    'h', 200, '1 .. 50';
    'h', 2.5, 'h';
    'O', 0, 'O';
    'K', -1, 'K';
    'L', NaN, 'L';
    'S', 99, 'S';
    'size', [40.5 40], 'size';
    'size', [40 40 1], 'size';
    'halfWindow', -1, 'halfWindow';
    'margin', 0, 'margin';
    'saturation', 0, 'saturation';
    'threshold', NaN, 'threshold';
    'stamps', {1, 2}, 'stamps';
    'appearance', zeros(3), 'appearance';
    'scoring', struct('weights', [1 2], 'minContrast', 0), 'weights'};
  for k = 1:size(bad, 1)
    broken = model;
    broken.(bad{k, 1}) = bad{k, 2};
    expect_error(@() template_detect(broken, zeros(60)), 'template_detect:badModel', ['MODEL.' bad{k, 1}]);
    expect_error(@() template_detect(broken, zeros(60)), 'template_detect:badModel', bad{k, 3});
  end
  expect_error(@() template_draw(setfield(model, 'x', 1e6 + zeros(K, 1)), zeros(60), zeros(0, 7)), 'template_draw:badModel', 'MODEL.x');
end

function bad_background_gives_its_error()
  % A folder is read whatever the case of its image files' extensions;
  % one with none that can be read, a cell of none, and a photograph too
  % small for the working size are refused by name.
  examples = arrayfun(@(k) draw_object(smooth_noise(40, 40, k), 20.5, 20.5, 36, 0), 1:3, 'UniformOutput', false);
  small = {'elements', 4, 'halfSize', 3, 'positionShift', 1, 'workingSize', 40, 'backgroundPatches', 4, 'mirror', false};
  empty = tempname(); mkdir(empty);
  other = tempname(); mkdir(other);
  mixed = tempname(); mkdir(mixed);
  cleaner = onCleanup(@() cellfun(@remove_dir, {empty, other, mixed}));
  fid = fopen(fullfile(other, 'notes.txt'), 'w'); fprintf(fid, 'no photographs here\n'); fclose(fid);
  fid = fopen(fullfile(other, 'broken.png'), 'w'); fprintf(fid, 'not a PNG\n'); fclose(fid);
  imwrite(uint8(255 * min(1, smooth_noise(130, 140, 3))), fullfile(mixed, 'A.PNG'));
  imwrite(uint8(255 * min(1, smooth_noise(140, 130, 4))), fullfile(mixed, 'b.jpeg'));
  cases = {  % background, identifier, what the message names
    empty, 'template_learn:noBackground', empty;
    other, 'template_learn:noBackground', 'readable';
    fullfile(empty, 'none'), 'template_learn:noBackground', 'not found';
    {}, 'template_learn:badBackground', 'non-empty';
    42, 'template_learn:badBackground', 'background';
    {smooth_noise(120, 120, 1), smooth_noise(50, 50, 2)}, 'template_learn:badBackground', 'photograph 2'};
  for k = 1:size(cases, 1)
    expect_error(@() template_learn(examples, 'background', cases{k, 1}, small{:}), cases{k, 2}, cases{k, 3});
  end
  model = template_learn(examples, 'background', mixed, small{:});
  if ~(model.thresholdRule.megapixels > 0)
    error('the folder''s photographs were not used');
  end
end
