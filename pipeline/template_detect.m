function [dets, info, features] = template_detect(model, image, varargin)
%TEMPLATE_DETECT  Find a learned template in a photograph at any scale and angle.
%   DETS = TEMPLATE_DETECT(MODEL, IMAGE) searches the whole of IMAGE (grey
%   X x Y or RGB X x Y x 3, class uint8, uint16, single or double, scaled by
%   class as TEMPLATE_LEARN scales examples) for the template MODEL that
%   TEMPLATE_LEARN made: over a pyramid of scales (the image resampled by
%   1/scale, responses computed once per scale and pooled with PEAK_POOL),
%   at every angle of 'rotations' (the template's elements turned, one
%   MATCH_SCORE call per scale and angle), at every position where the
%   template's box lies inside the image. The local maxima of the scores
%   above the threshold are candidates; non-maximum suppression keeps the
%   best of every group that overlaps.
%
%   DETS is an M x 7 double matrix, one detection per row, best first:
%     [x y width height angle scale score]
%   the box in pixels of IMAGE, x its column and y its row of the top-left
%   corner (MATLAB's bounding-box convention: the box of the single pixel
%   (1, 1) is [0.5 0.5 1 1]), width = scale * MODEL.size(2) and height =
%   scale * MODEL.size(1) (up to the rounding of the level's size), the
%   angle in radians at which the elements matched, the scale, and the
%   score. By default the score is the model's calibrated log-odds
%   (MODEL.scoring, fitted by TEMPLATE_LEARN against windows of its
%   background photographs): w1 * the template's score (the sum over the
%   elements of weight * pooled response - offset) + w2 * the window's
%   correlation with the mean example (APPEARANCE_MAP) + w3, -Inf for a
%   window whose grey levels vary by less than MODEL.scoring.minContrast
%   (a standard deviation). It depends on the window alone, so the scores
%   of different photographs rank together and the threshold is the
%   model's. The box is the template's own box, not turned by the angle.
%   An image smaller than the model at every scale gives a 0 x 7 matrix.
%
%   [DETS, INFO] = TEMPLATE_DETECT(...) also returns the scales searched
%   and the seconds spent in each stage: INFO.filtering (resampling and
%   filtering in M-code), INFO.plugins (EQUALIZE_F32, SATURATE, PEAK_POOL,
%   MATCH_SCORE), INFO.appearance (APPEARANCE_MAP and the windows'
%   spread), INFO.suppression (local maxima and non-maximum suppression),
%   INFO.total. [DETS, INFO, FEATURES] = TEMPLATE_DETECT(...) also gives,
%   for each detection, [template score, correlation, spread]: what the
%   calibration weighs.
%
%   DETS = TEMPLATE_DETECT(MODEL, IMAGE, 'name', value, ...) sets:
%     'scales'         the object sizes to look for, as multiples of the
%                      model's working size; default [] covers objects
%                      from half the examples' size (MODEL.exampleSize) to
%                      four times it in steps of 2^(1/4) (2^(k/4) for whole
%                      k), but never below a third of the working size,
%                      where the photograph would be enlarged more than 3
%                      times; in every case clipped to the scales at which
%                      the model fits
%     'rotations'      angles in radians (0), within +-2 pi; a positive
%                      angle finds the object turned anticlockwise on the
%                      screen. Angles are best chosen as multiples of
%                      pi / MODEL.O, the step at which elements turn
%     'threshold'      smallest score kept (default MODEL.threshold,
%                      chosen when the model was learned; 4 with
%                      'normalize' true)
%     'normalize'      false (the default): calibrated scores. true: each
%                      score map standardised on its own (less its mean,
%                      over its standard deviation) with 'appearance' times
%                      the standardised correlation added, so that every
%                      photograph's best windows stand out from the rest of
%                      it, an object or not; scores then do not compare
%                      across photographs
%     'appearance'     weight of the correlation in the standardised score
%                      (0.5; 0 for the template's score alone; used with
%                      'normalize' true only)
%     'overlap'        boxes whose intersection over union exceeds this are
%                      suppressed in favour of the better one (0.3)
%     'inside'         so are boxes of which more than this fraction of the
%                      area lies inside a better one (0.7; 1 for none): a
%                      part of an object found at a smaller scale
%     'maxDetections'  at most this many detections (50; Inf for all)
%     'tileSize'       each level's positions are scored in tiles of at
%                      most this many positions a side (1024) with the
%                      overlap every stage needs, so that memory is bounded
%                      by the tile, not by the photograph; the detections
%                      are those of whole levels up to rounding (the tiles'
%                      FFTs and the equalization's single-precision running
%                      sums are taken over other extents)
%
%   A model learned without a calibration (no MODEL.scoring) scores
%   windows by the template's score alone, its threshold
%   MODEL.scoreThreshold.
%
%   Example:
%     load('face_model.mat', 'model');
%     img = imread('group.jpg');
%     dets = template_detect(model, img, 'rotations', [-pi/8 0 pi/8]);
%     imwrite(template_draw(model, img, dets), 'group_faces.png');
%
%   Errors (template_detect:<reason>): badModel (not a template_learn
%   model, or a field missing or out of its range, named with what it
%   must be), badImage, tooLarge (more pixels than TEMPLATE_PIXEL_LIMIT,
%   2^28, refused before any work), unknownOption, badOptions, badOption
%   (angles beyond 2 pi among them: they are taken for degrees).
%
%   See also TEMPLATE_LEARN, TEMPLATE_DRAW, TEMPLATE_DETECT_FILES,
%   PEAK_POOL, MATCH_SCORE.
  caller = 'template_detect';
  clock0 = tic;
  template_check_model(model, caller);
  check_pixel_count(image, caller);
  image = gray_image(image, caller, 'IMAGE');
  defaults = struct('scales', [], 'rotations', 0, 'threshold', [], 'overlap', 0.3, ...
                    'maxDetections', 50, 'normalize', false, 'appearance', 0.5, 'inside', 0.7, 'tileSize', 1024);
  rules = {'scales', 'reals', 1e-3, 1e3; 'rotations', 'reals', -Inf, Inf; ...
           'appearance', 'real', 0, 1e3; 'overlap', 'real', 0, 1; 'inside', 'real', 0, 1; 'maxDetections', 'count', 0, Inf; 'normalize', 'flag', 0, 1; ...
           'tileSize', 'count', 1, Inf};
  opts = checked_options(caller, defaults, rules, varargin);
  if isempty(opts.rotations)
    error('template_detect:badOption', 'template_detect: option ''rotations'' must hold at least one angle');
  end
  if any(abs(opts.rotations) > 2 * pi)
    error('template_detect:badOption', ['template_detect: option ''rotations'' takes angles in radians, within +-2 pi ' ...
          '(got %s); degrees d are d * pi / 180'], mat2str(opts.rotations(:)', 4));
  end
  mode = score_mode(model, opts);
  if isempty(opts.threshold)
    opts.threshold = default_threshold(model, mode);
  elseif ~(isnumeric(opts.threshold) && isreal(opts.threshold) && isscalar(opts.threshold) && ~isnan(opts.threshold))
    error('template_detect:badOption', 'template_detect: option ''threshold'' must be a real number');
  end
  [r, c] = size(image);
  X = model.size(1);
  Y = model.size(2);
  scales = opts.scales;
  if isempty(scales)
    scales = template_scales(model);
  end
  scales = sort(scales(:)');
  fits = arrayfun(@(s) round(r / s) >= X && round(c / s) >= Y, scales);
  scales = scales(fits);
  info = struct('scales', scales, 'filtering', 0, 'plugins', 0, 'appearance', 0, 'suppression', 0, 'total', 0);
  dets = zeros(0, 7);
  features = zeros(0, 3);
  if isempty(scales)
    info.total = toc(clock0);
    return;
  end
  bank = model_bank(model);
  O = model.O;
  K = model.K;
  turned = cell(numel(opts.rotations), 3);
  for a = 1:numel(opts.rotations)
    [turned{a, :}] = turn_elements(model, opts.rotations(a));
  end
  perMap = max(20, 4 * min(opts.maxDetections, 1000));   % candidates kept per score map
  candidates = cell(numel(scales), numel(opts.rotations));
  found = cell(numel(scales), numel(opts.rotations));
  withAppearance = isfield(model, 'appearance') && (strcmp(mode, 'calibrated') || (strcmp(mode, 'standardised') && opts.appearance > 0));
  halo = tile_halo(model, turned);
  for si = 1:numel(scales)
    [level, times] = level_candidates(model, bank, image, scales(si), turned, mode, opts, withAppearance, halo, perMap);
    for field = {'filtering', 'plugins', 'appearance', 'suppression'}
      info.(field{1}) = info.(field{1}) + times.(field{1});
    end
    t = tic;
    for a = 1:numel(opts.rotations)
      hit = level.peaks{a};
      found{si, a} = hit(:, 4:6);
      px = hit(:, 1);
      py = hit(:, 2);
      % The template's box in the level runs over rows px - refX + 1 ..
      % px - refX + X; its top edge px - refX + 1/2 lies in the image at
      % (px - refX) sx + 1/2.
      boxes = [(py - model.refY) * level.sy + 0.5, (px - model.refX) * level.sx + 0.5, ...
               repmat([Y * level.sy, X * level.sx], numel(px), 1)];
      candidates{si, a} = [boxes, repmat([opts.rotations(a), scales(si)], numel(px), 1), hit(:, 3)];
    end
    info.suppression = info.suppression + toc(t);
  end
  t = tic;
  pool = cat(1, candidates{:});
  allFeatures = cat(1, found{:});
  if ~isempty(pool)
    keep = suppress_overlaps(pool(:, 1:4), pool(:, 7), opts.overlap, opts.maxDetections, opts.inside);
    dets = pool(keep, :);
    features = allFeatures(keep, :);
  end
  info.suppression = info.suppression + toc(t);
  info.total = toc(clock0);
end

function [level, times] = level_candidates(model, bank, image, scale, turned, mode, opts, withAppearance, halo, perMap)
  % The best local maxima of every angle's scores at one level, as rows
  % [px py score template correlation spread] (px, py the reference
  % position in the level), found tile by tile: each tile reports the
  % maxima in its core, its overlap giving every stage the neighbours it
  % reads. The equalization's floor and the standardisation are the whole
  % level's: the tiles' filter energies are made once first for the
  % level's largest local mean, and standardised scores take their mean
  % and deviation from sums over all tiles' cores.
  times = struct('filtering', 0, 'plugins', 0, 'appearance', 0, 'suppression', 0);
  [r, c] = size(image);
  [m, n, A, B] = level_resampling(model, r, c, scale);
  level.sx = r / m;
  level.sy = c / n;
  rows = model.refX:m - model.size(1) + model.refX;   % reference positions whose box lies inside
  cols = model.refY:n - model.size(2) + model.refY;
  tiles = tile_plan(rows, cols, m, n, halo, opts.tileSize);
  shared = struct('A', A, 'B', B, 'm', m, 'n', n, 'mean', mean(image(:)), 'floorFraction', model.floorFraction);
  count = numel(tiles);
  standardised = strcmp(mode, 'standardised');
  results = cell(1, count);
  floors = model.floorFraction + zeros(1, count);
  if count > 1
    % The floor is floorFraction times the level's largest local mean:
    % each tile's floor fraction is scaled by the level's largest over
    % its own.
    largest = zeros(1, count);
    for k = 1:count
      [largest(k), times] = tile_largest_mean(model, bank, image, scale, tiles(k), shared, times);
    end
    top = max(largest);
    fixable = largest > 0;
    floors(fixable) = model.floorFraction * top ./ largest(fixable);
  end
  for k = 1:count
    shared.floorFraction = floors(k);
    [maps, times] = tile_maps(model, bank, image, scale, tiles(k), shared, turned, withAppearance, times);
    results{k} = tile_result(model, mode, opts, maps, tiles(k), rows, []);
  end
  if standardised && count > 1
    stats = map_statistics(results, opts.appearance * withAppearance);
    for k = 1:count
      shared.floorFraction = floors(k);
      [maps, times] = tile_maps(model, bank, image, scale, tiles(k), shared, turned, withAppearance, times);
      results{k} = tile_result(model, mode, opts, maps, tiles(k), rows, stats);
    end
  end
  t = tic;
  level.peaks = best_peaks(results, perMap);
  times.suppression = times.suppression + toc(t);
end

function [largest, times] = tile_largest_mean(model, bank, image, scale, tile, shared, times)
  % The largest local mean energy of a tile's part of the level, before
  % its equalization.
  part = shared;
  part.rows = tile.part(1, :);
  part.cols = tile.part(2, :);
  part.meansOnly = true;
  level = level_maps(model, bank, image, scale, part);
  times.filtering = times.filtering + level.filtering;
  times.plugins = times.plugins + level.plugins;
  largest = level.largestMean;
end

function [maps, times] = tile_maps(model, bank, image, scale, tile, shared, turned, withAppearance, times)
  % The template's score for every angle, the correlation and the spread
  % at the tile's positions TILE.ext of the level.
  if tile.whole
    level = level_maps(model, bank, image, scale);
    level.largestMean = NaN;
    level.smallestMean = NaN;
  else
    part = shared;
    part.rows = tile.part(1, :);
    part.cols = tile.part(2, :);
    level = level_maps(model, bank, image, scale, part);
  end
  times.filtering = times.filtering + level.filtering;
  t = tic;
  O = model.O;
  [m, n] = size(level.R{1});
  pooled = alloc_map_grid(m, n, O);
  peak_pool(1, m, n, O, model.L, model.S, level.R, pooled);
  level.R = [];
  er = tile.ext{1} - tile.part(1, 1) + 1;             % the positions in the tile's maps
  ec = tile.ext{2} - tile.part(2, 1) + 1;
  % match_score's region is centred on the map: the search fraction
  % covers the positions wanted.
  F = max(reach(m, er), reach(n, ec));
  F = min(F, min((m - 1) / (2 * m), (n - 1) / (2 * n)));
  maps.T = cell(1, size(turned, 1));
  for a = 1:size(turned, 1)
    S = {NaN(m, n, 'single')};
    peakScore = zeros(1, 1, 'single');
    peakX = zeros(1, 1);
    peakY = zeros(1, 1);
    match_score(1, m, n, O, model.K, turned{a, 1}, turned{a, 2}, turned{a, 3}, model.weight, model.offset, ...
                pooled, S, peakScore, peakX, peakY, F);
    maps.T{a} = S{1}(er, ec);
  end
  clear pooled S;
  times.plugins = times.plugins + level.plugins + toc(t);
  t = tic;
  maps.C = zeros(numel(er), numel(ec));
  if withAppearance
    C = appearance_map(level.image, model.appearance, model.refX, model.refY);
    maps.C = C(er, ec);
  end
  D = window_spread(level.image, model.size(1), model.size(2), model.refX, model.refY);
  maps.D = D(er, ec);
  times.appearance = times.appearance + toc(t);
  maps.largestMean = level.largestMean;
  maps.smallestMean = level.smallestMean;
end

function result = tile_result(model, mode, opts, maps, tile, rows, stats)
  % Standardised scores before the level's statistics are known: the
  % sums over the tile's core that give them. Otherwise: the local maxima
  % in the core, per angle, as rows [px py score T C D key] with key the
  % position's index in the level's map of positions (the order of ties).
  core = tile_core(tile);
  if strcmp(mode, 'standardised') && isempty(stats) && ~tile.whole
    result = cell(1, numel(maps.T));
    c = maps.C(core{:});
    for a = 1:numel(maps.T)
      T = double(maps.T{a}(core{:}));
      result{a} = [numel(T), sum(T(:)), sum(T(:) .^ 2), sum(c(:)), sum(c(:) .^ 2), sum(T(:) .* c(:))];
    end
    return;
  end
  result = cell(1, numel(maps.T));
  for a = 1:numel(maps.T)
    level = [];
    if ~isempty(stats)
      level = stats{a};
    end
    [score, centre, deviation] = window_scores(model, mode, opts.appearance, maps.T{a}, maps.C, maps.D, level);
    [px, py, score, at] = local_maxima(score, centre, deviation, opts.threshold, Inf);
    inside = ismember(px, core{1}) & ismember(py, core{2});
    at = at(inside);
    px = px(inside) + tile.ext{1}(1) - 1;
    py = py(inside) + tile.ext{2}(1) - 1;
    key = (py - model.refY) * numel(rows) + px - rows(1) + 1;
    result{a} = [px, py, score(inside), reshape(double(maps.T{a}(at)), [], 1), ...
                 reshape(maps.C(at), [], 1), reshape(maps.D(at), [], 1), key];
  end
end

function core = tile_core(tile)
  % The tile's core as indices into its positions TILE.ext.
  core = {tile.core(1, 1) - tile.ext{1}(1) + 1:tile.core(1, 2) - tile.ext{1}(1) + 1, ...
          tile.core(2, 1) - tile.ext{2}(1) + 1:tile.core(2, 2) - tile.ext{2}(1) + 1};
end

function peaks = best_peaks(results, limit)
  % Each angle's local maxima from all tiles, in the order of the level's
  % positions, the best LIMIT of them if there are more (ties in that
  % order).
  angles = numel(results{1});
  peaks = cell(1, angles);
  for a = 1:angles
    hit = cellfun(@(r) reshape(r{a}, [], 7), results(:), 'UniformOutput', false);
    hit = cat(1, zeros(0, 7), hit{:});
    [~, order] = sort(hit(:, 7));
    hit = hit(order, :);
    if size(hit, 1) > limit
      [~, order] = sort(-hit(:, 3));
      hit = hit(order(1:limit), :);
    end
    peaks{a} = hit(:, 1:6);
  end
end

function stats = map_statistics(results, appearanceWeight)
  % Per angle, the mean and standard deviation of the template's score and
  % of the correlation over all the level's positions, from the tiles'
  % sums taken in tile order, and the mean and deviation of the
  % standardised score they make.
  angles = numel(results{1});
  stats = cell(1, angles);
  for a = 1:angles
    s = zeros(1, 6);
    for k = 1:numel(results)
      s = s + results{k}{a};
    end
    n = s(1);
    d = max(n - 1, 1);
    mT = s(2) / n;
    mC = s(4) / n;
    vT = max(0, s(3) - n * mT ^ 2) / d;
    vC = max(0, s(5) - n * mC ^ 2) / d;
    sT = max(sqrt(vT), realmin);
    sC = max(sqrt(vC), realmin);
    st = struct('meanT', mT, 'stdT', sT, 'meanC', mC, 'stdC', sC, 'centre', mT, 'deviation', sT);
    if appearanceWeight > 0
      w = appearanceWeight;
      cross = (s(6) - n * mT * mC) / (sT * sC);
      st.centre = 0;
      st.deviation = max(sqrt(max(0, (vT / sT ^ 2 + w ^ 2 * vC / sC ^ 2) * d + 2 * w * cross) / d), realmin);
    end
    stats{a} = st;
  end
end

function halo = tile_halo(model, turned)
  % How far beyond a tile's positions its level must reach so that they
  % score as in the whole level, rows then columns: the 3 x 3 local
  % maximum (1), and the farther of the template's box around its
  % reference (the appearance and spread windows) and the turned elements'
  % reach in the responses, widened by the pooling's steps (L) and by the
  % equalization's window and margin, inside of which its border copies
  % the nearest local mean.
  elements = [max(abs(cat(1, turned{:, 2}))), max(abs(cat(1, turned{:, 3})))];
  box = [max(model.refX - 1, model.size(1) - model.refX), max(model.refY - 1, model.size(2) - model.refY)];
  halo = 1 + max(box, elements + model.L + model.halfWindow + model.margin);
end

function tiles = tile_plan(rows, cols, m, n, halo, side)
  % The level's positions ROWS x COLS cut into cores of at most SIDE x
  % SIDE, each with its positions (the core and one more on every side,
  % for the local maxima) and the part of the level it needs (HALO more).
  % An axis that fits in one core is not cut: its part is the whole axis.
  axes = {axis_plan(rows, m, halo(1), side), axis_plan(cols, n, halo(2), side)};
  tiles = struct('core', {}, 'ext', {}, 'part', {}, 'whole', {});
  whole = numel(axes{1}) == 1 && numel(axes{2}) == 1;
  for j = 1:numel(axes{2})
    for i = 1:numel(axes{1})
      a = axes{1}(i);
      b = axes{2}(j);
      tiles(end + 1) = struct('core', [a.core; b.core], 'ext', {{a.ext, b.ext}}, 'part', [a.part; b.part], 'whole', whole); %#ok<AGROW>
    end
  end
end

function blocks = axis_plan(span, extent, halo, side)
  % SPAN (a run of positions on an axis of EXTENT) cut into nearly equal
  % cores of at most SIDE. Every part has the length of the longest core
  % with its overlap, moved inwards at the ends of the axis, so that the
  % filtering's and the correlation's transforms have one size per level.
  count = ceil(numel(span) / side);
  edges = span(1) - 1 + round((0:count) * numel(span) / count);
  blocks = struct('core', {}, 'ext', {}, 'part', {});
  for k = 1:count
    core = [edges(k) + 1, edges(k + 1)];
    ext = max(span(1), core(1) - 1):min(span(end), core(2) + 1);
    part = [1, extent];
    if count > 1
      partLength = min(extent, max(diff(edges)) + 2 + 2 * halo);
      first = min(max(1, ext(1) - halo), extent - partLength + 1);
      part = [first, first + partLength - 1];
    end
    blocks(k) = struct('core', core, 'ext', ext, 'part', part);
  end
end

function check_pixel_count(image, caller)
  % A photograph too large to be held is refused before it is converted,
  % from its size alone.
  pixels = size(image, 1) * size(image, 2);
  if pixels > template_pixel_limit()
    error([caller ':tooLarge'], ['%s: IMAGE has %d x %d pixels, more than the %d (%.0f megapixels) that can be held; ' ...
          'cut it into parts or shrink it first'], caller, size(image, 1), size(image, 2), template_pixel_limit(), template_pixel_limit() / 1e6);
  end
end

function mode = score_mode(model, opts)
  % Which score the windows get: the calibrated one of the model, the one
  % standardised per score map, or (a model learned without a
  % calibration) the template's own.
  if opts.normalize
    mode = 'standardised';
  elseif isfield(model, 'scoring')
    mode = 'calibrated';
  else
    mode = 'template';
  end
end

function threshold = default_threshold(model, mode)
  switch mode
    case 'calibrated'
      threshold = model.threshold;
    case 'template'
      threshold = model.scoreThreshold;
    otherwise
      threshold = 4;                        % standard deviations above the map's mean
  end
end

function [score, centre, deviation] = window_scores(model, mode, appearanceWeight, T, correlation, spread, stats)
  % The score of every window of one map, and the centre and deviation by
  % which LOCAL_MAXIMA standardises its peaks (0 and 1: none). STATS, if
  % not empty, holds the means and deviations of the whole level's map
  % when T is a tile of it.
  centre = 0;
  deviation = 1;
  switch mode
    case 'calibrated'
      % The log-odds of the model's logistic fit: the same numbers in
      % every photograph. A window whose grey levels hardly vary holds no
      % object however its equalized responses look.
      w = model.scoring.weights;
      score = w(1) * double(T) + w(2) * correlation + w(3);
      score(spread < model.scoring.minContrast) = -Inf;
    case 'template'
      score = T;
    otherwise
      % How far each place stands out from the rest of this photograph at
      % this scale and angle. The standardisation is increasing, so the
      % local maxima are found on the scores themselves.
      score = T;
      mixed = isfield(model, 'appearance') && appearanceWeight > 0;
      if ~isempty(stats)
        if mixed
          score = single((double(T) - stats.meanT) / stats.stdT + appearanceWeight * (correlation - stats.meanC) / stats.stdC);
        end
        centre = stats.centre;
        deviation = stats.deviation;
        return;
      end
      if mixed
        score = single(standardised(T) + appearanceWeight * standardised(correlation));
      end
      values = double(score(:));
      values = values(isfinite(values));
      if ~isempty(values)
        centre = mean(values);
        deviation = max(std(values), realmin);
      end
  end
end

function scales = template_scales(model)
  % Object sizes from half the examples' size up to four times it, in
  % steps of 2^(1/4) on a grid through 1, as multiples of the working size;
  % never smaller than a third of the working size, where a photograph's
  % levels would be enlarged more than 3 times (the cost grows with the
  % square of the enlargement).
  example = model.size;
  if isfield(model, 'exampleSize')
    example = model.exampleSize;
  end
  ratio = min(example(:)' ./ model.size(:)');
  low = max(0.5 * ratio, 1 / 3);
  high = max(4 * ratio, low);
  steps = ceil(4 * log2(low) - 1e-9):ceil(4 * log2(high) - 1e-9);
  scales = 2 .^ (steps / 4);
end

function F = reach(n, span)
  % The smallest search fraction whose region, floor(n/2 - nF + 1/2) ..
  % floor(nF + n/2 + 1/2), covers SPAN (a run of positions) on an axis of
  % extent n.
  need = max(n * 0.5 + 0.5 - span(1), span(end) - n * 0.5 - 0.5 + 1e-9);
  F = max(0, need / n);
end

function [px, py, score, at] = local_maxima(S, centre, spread, threshold, limit)
  % Positions of S at or above every neighbour of their 3 x 3 window whose
  % score (S - CENTRE) / SPREAD lies above THRESHOLD, at most LIMIT of them
  % (the best), as columns, with their linear indices AT; NaN and -Inf
  % never count. The window's largest value is taken in two passes, along
  % the rows and then along the columns.
  S(isnan(S)) = -Inf;
  [m, n] = size(S);
  edge = -Inf(1, n, class(S));
  M = max(S, max([S(2:end, :); edge], [edge; S(1:end - 1, :)]));
  edge = -Inf(m, 1, class(S));
  M = max(M, max([M(:, 2:end), edge], [edge, M(:, 1:end - 1)]));
  at = find(S >= M & S > -Inf);
  at = at(:);                                % a column, whatever the map's shape
  score = (double(reshape(S(at), [], 1)) - centre) / spread;
  keep = find(score > threshold);
  if numel(keep) > limit
    [~, order] = sort(-score(keep));
    keep = keep(order(1:limit));
  end
  at = reshape(at(keep), [], 1);
  score = reshape(score(keep), [], 1);
  px = mod(at - 1, m) + 1;
  py = floor((at - 1) / m) + 1;
end

function z = standardised(S)
  % S less its mean, over its standard deviation, in double.
  z = double(S);
  z = (z - mean(z(:))) / max(std(z(:)), realmin);
end

function bank = model_bank(model)
  % The filter kernels the model was learned with (the overlap masks,
  % needed only for learning, are not made). Kept between calls.
  persistent cached key;
  want = [model.O, model.h, model.filterAspect, model.filterScales(:)'];
  if isempty(cached) || ~isequal(key, want)
    b = filter_bank(model.O, model.h, 'scales', model.filterScales, 'aspect', model.filterAspect, ...
                       'threshold', model.overlapThreshold);
    cached = struct('O', b.O, 'h', b.h, 'kernels', {b.kernels}, 'stamps', {b.stamps});
    key = want;
  end
  bank = cached;
end
