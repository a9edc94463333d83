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
%   must be), badImage, unknownOption, badOptions, badOption (angles
%   beyond 2 pi among them: they are taken for degrees).
%
%   See also TEMPLATE_LEARN, TEMPLATE_DRAW, TEMPLATE_DETECT_FILES,
%   PEAK_POOL, MATCH_SCORE.
  caller = 'template_detect';
  clock0 = tic;
  template_check_model(model, caller);
  image = template_gray(image, caller, 'IMAGE');
  defaults = struct('scales', [], 'rotations', 0, 'threshold', [], 'overlap', 0.3, ...
                    'maxDetections', 50, 'normalize', false, 'appearance', 0.5, 'inside', 0.7);
  rules = {'scales', 'reals', 1e-3, 1e3; 'rotations', 'reals', -Inf, Inf; ...
           'appearance', 'real', 0, 1e3; 'overlap', 'real', 0, 1; 'inside', 'real', 0, 1; 'maxDetections', 'count', 0, Inf; 'normalize', 'flag', 0, 1};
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
  for si = 1:numel(scales)
    level = template_level(model, bank, image, scales(si));
    info.filtering = info.filtering + level.filtering;
    t = tic;
    m = level.m;
    n = level.n;
    pooled = alloc_map_grid(m, n, O);
    peak_pool(1, m, n, O, model.L, model.S, level.R, pooled);
    % Reference positions whose box lies inside the level: rows refX ..
    % m - X + refX, columns refY .. n - Y + refY. The search fraction covers
    % them (match_score's region is centred on the map).
    rows = model.refX:m - X + model.refX;
    cols = model.refY:n - Y + model.refY;
    F = max(reach(m, rows), reach(n, cols));
    F = min(F, min((m - 1) / (2 * m), (n - 1) / (2 * n)));
    scoreMaps = cell(1, numel(opts.rotations));
    for a = 1:numel(opts.rotations)
      S = {NaN(m, n, 'single')};
      peakScore = zeros(1, 1, 'single');
      peakX = zeros(1, 1);
      peakY = zeros(1, 1);
      match_score(1, m, n, O, K, turned{a, 1}, turned{a, 2}, turned{a, 3}, model.weight, model.offset, ...
                  pooled, S, peakScore, peakX, peakY, F);
      scoreMaps{a} = S{1}(rows, cols);
    end
    info.plugins = info.plugins + level.plugins + toc(t);
    t = tic;
    correlation = zeros(numel(rows), numel(cols));
    if withAppearance
      correlation = appearance_map(level.image, model.appearance, model.refX, model.refY);
      correlation = correlation(rows, cols);
    end
    spread = window_spread(level.image, X, Y, model.refX, model.refY);
    spread = spread(rows, cols);
    info.appearance = info.appearance + toc(t);
    t = tic;
    for a = 1:numel(opts.rotations)
      [score, centre, deviation] = window_scores(model, mode, opts.appearance, scoreMaps{a}, correlation, spread);
      [px, py, score, at] = local_maxima(score, centre, deviation, opts.threshold, perMap);
      found{si, a} = [reshape(double(scoreMaps{a}(at)), [], 1), reshape(correlation(at), [], 1), reshape(spread(at), [], 1)];
      px = px + rows(1) - 1;
      py = py + cols(1) - 1;
      % The template's box in the level runs over rows px - refX + 1 ..
      % px - refX + X; its top edge px - refX + 1/2 lies in the image at
      % (px - refX) sx + 1/2.
      boxes = [(py - model.refY) * level.sy + 0.5, (px - model.refX) * level.sx + 0.5, ...
               repmat([Y * level.sy, X * level.sx], numel(px), 1)];
      candidates{si, a} = [boxes, repmat([opts.rotations(a), scales(si)], numel(px), 1), score];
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

function [score, centre, deviation] = window_scores(model, mode, appearanceWeight, T, correlation, spread)
  % The score of every window of one map, and the centre and deviation by
  % which LOCAL_MAXIMA standardises its peaks (0 and 1: none).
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
      if isfield(model, 'appearance') && appearanceWeight > 0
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
