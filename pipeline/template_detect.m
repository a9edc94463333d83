function [dets, info] = template_detect(model, image, varargin)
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
%   score: the template's score (the sum over the elements of weight *
%   pooled response - offset) standardised over the positions searched at
%   that scale and angle (less their mean, over their standard deviation),
%   plus 'appearance' times the standardised correlation of each window
%   with the mean example (APPEARANCE_MAP), the sum standardised again; or
%   the template's score itself with 'normalize' false. The box is the
%   template's own box, not turned by the angle. An image
%   smaller than the model at every scale gives a 0 x 7 matrix.
%
%   [DETS, INFO] = TEMPLATE_DETECT(...) also returns the scales searched
%   and the seconds spent in each stage: INFO.filtering (resampling and
%   filtering in M-code), INFO.plugins (EQUALIZE_F32, SATURATE, PEAK_POOL,
%   MATCH_SCORE), INFO.appearance (APPEARANCE_MAP), INFO.suppression
%   (local maxima and non-maximum suppression), INFO.total.
%
%   DETS = TEMPLATE_DETECT(MODEL, IMAGE, 'name', value, ...) sets:
%     'scales'         the object sizes to look for, as multiples of the
%                      model's working size; default [] is 2.^(k/4) from 0.5
%                      up to 2.5 (0.5, 0.59, ..., 2.38), in every case
%                      clipped to the scales at which the model fits
%     'rotations'      angles in radians (0); a positive angle finds the
%                      object turned anticlockwise on the screen. Angles
%                      are best chosen as multiples of pi / MODEL.O, the
%                      step at which elements turn
%     'threshold'      smallest score kept (default MODEL.threshold, or
%                      MODEL.scoreThreshold with 'normalize' false, both
%                      chosen when the model was learned)
%     'normalize'      standardise each score map (true): a photograph full
%                      of busy texture, where every window scores high,
%                      then gives its best windows no more than a quiet one
%     'appearance'     weight of the correlation with the mean example in
%                      the standardised score (0.5; 0 for the template's
%                      score alone; unused with 'normalize' false, or
%                      with a model learned without MODEL.appearance). The
%                      elements see where the edges are, the correlation
%                      how bright each part of the window is: on scenes of
%                      faces held out from the training faces, weight 0.5
%                      raised the average precision on every set tried,
%                      quiet photographs and busy textures; larger weights
%                      helped in texture and cost in quiet photographs
%     'overlap'        boxes whose intersection over union exceeds this are
%                      suppressed in favour of the better one (0.3)
%     'maxDetections'  at most this many detections (50; Inf for all)
%
%   Example:
%     load('face_model.mat', 'model');
%     img = imread('group.jpg');
%     dets = template_detect(model, img, 'rotations', [-pi/8 0 pi/8]);
%     imwrite(template_draw(model, img, dets), 'group_faces.png');
%
%   Errors (template_detect:<reason>): badModel (not a template_learn
%   model, or a field missing), badImage, unknownOption, badOptions,
%   badOption.
%
%   See also TEMPLATE_LEARN, TEMPLATE_DRAW, TEMPLATE_DETECT_FILES,
%   PEAK_POOL, MATCH_SCORE.
  caller = 'template_detect';
  clock0 = tic;
  template_check_model(model, caller);
  image = template_gray(image, caller, 'IMAGE');
  defaults = struct('scales', [], 'rotations', 0, 'threshold', [], 'overlap', 0.3, ...
                    'maxDetections', 50, 'normalize', true, 'appearance', 0.5);
  rules = {'scales', 'reals', 1e-3, 1e3; 'rotations', 'reals', -100, 100; ...
           'appearance', 'real', 0, 1e3; 'overlap', 'real', 0, 1; 'maxDetections', 'count', 0, Inf; 'normalize', 'flag', 0, 1};
  opts = checked_options(caller, defaults, rules, varargin);
  if isempty(opts.threshold)
    if opts.normalize
      opts.threshold = model.threshold;
    else
      opts.threshold = model.scoreThreshold;
    end
  elseif ~(isnumeric(opts.threshold) && isreal(opts.threshold) && isscalar(opts.threshold) && ~isnan(opts.threshold))
    error('template_detect:badOption', 'template_detect: option ''threshold'' must be a real number');
  end
  if isempty(opts.rotations)
    error('template_detect:badOption', 'template_detect: option ''rotations'' must hold at least one angle');
  end
  [r, c] = size(image);
  X = model.size(1);
  Y = model.size(2);
  scales = opts.scales;
  if isempty(scales)
    scales = 2 .^ ((-4:5) / 4);
  end
  scales = sort(scales(:)');
  fits = arrayfun(@(s) round(r / s) >= X && round(c / s) >= Y, scales);
  scales = scales(fits);
  info = struct('scales', scales, 'filtering', 0, 'plugins', 0, 'appearance', 0, 'suppression', 0, 'total', 0);
  dets = zeros(0, 7);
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
  withAppearance = opts.normalize && opts.appearance > 0 && isfield(model, 'appearance');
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
      scoreMaps{a} = S{1};
    end
    info.plugins = info.plugins + level.plugins + toc(t);
    t = tic;
    if withAppearance
      correlation = appearance_map(level.image, model.appearance, model.refX, model.refY);
      correlation = standardised(correlation(rows, cols));
    end
    info.appearance = info.appearance + toc(t);
    t = tic;
    for a = 1:numel(opts.rotations)
      score = scoreMaps{a}(rows, cols);
      if withAppearance
        score = single(standardised(score) + opts.appearance * correlation);
      end
      if opts.normalize
        % How far each place stands out from the rest of this photograph at
        % this scale and angle: a busy texture raises every window's score,
        % an object raises its own. The standardisation is increasing, so
        % the local maxima are found on the single scores themselves.
        values = double(score(:));
        centre = mean(values);
        spread = max(std(values), realmin);
      else
        centre = 0;
        spread = 1;
      end
      [px, py, score] = local_maxima(score, centre, spread, opts.threshold, perMap);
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
  found = cat(1, candidates{:});
  if ~isempty(found)
    keep = suppress_overlaps(found(:, 1:4), found(:, 7), opts.overlap, opts.maxDetections);
    dets = found(keep, :);
  end
  info.suppression = info.suppression + toc(t);
  info.total = toc(clock0);
end

function F = reach(n, span)
  % The smallest search fraction whose region, floor(n/2 - nF + 1/2) ..
  % floor(nF + n/2 + 1/2), covers SPAN (a run of positions) on an axis of
  % extent n.
  need = max(n * 0.5 + 0.5 - span(1), span(end) - n * 0.5 - 0.5 + 1e-9);
  F = max(0, need / n);
end

function [px, py, score] = local_maxima(S, centre, spread, threshold, limit)
  % Positions of S at or above every neighbour of their 3 x 3 window whose
  % score (S - CENTRE) / SPREAD lies above THRESHOLD, at most LIMIT of them
  % (the best); NaN never counts. The window's largest value is taken in
  % two passes, along the rows and then along the columns.
  S(isnan(S)) = -Inf;
  [m, n] = size(S);
  edge = -Inf(1, n, class(S));
  M = max(S, max([S(2:end, :); edge], [edge; S(1:end - 1, :)]));
  edge = -Inf(m, 1, class(S));
  M = max(M, max([M(:, 2:end), edge], [edge, M(:, 1:end - 1)]));
  [px, py] = find(S >= M & S > -Inf);
  px = px(:);                                % columns, even when S is one row
  py = py(:);
  score = (double(reshape(S(px + (py - 1) * m), [], 1)) - centre) / spread;
  above = score > threshold;
  px = px(above); py = py(above); score = score(above);
  if numel(score) > limit
    [~, order] = sort(-score);
    order = order(1:limit);
    px = px(order); py = py(order); score = score(order);
  end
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
