function [dets, features, info] = search_scenes(model, search, opts, images, scales)
%SEARCH_SCENES  TEMPLATE_DETECT's search of one or more images with one model and one set of options.
%   [DETS, FEATURES, INFO] = SEARCH_SCENES(MODEL, SEARCH, OPTS, IMAGES,
%   SCALES) searches each grey double image IMAGES{k} over the levels
%   SCALES{k} (DETECT_SCALES) with SEARCH and OPTS (DETECT_SEARCH) and
%   gives, per image, TEMPLATE_DETECT's detections DETS{k} (M x 7, best
%   first), their FEATURES{k} (M x 3) and INFO(k), its fields scales,
%   scoring and candidates (total is left 0 for the caller).
%
%   The levels of all the images, taken image by image and each image's
%   scales in increasing order, are handed to BATCHED_LEVEL_MAPS a batch
%   at a time, so that the levels of several small images share one
%   SCORE_LEVELS call; each level is then scored (LEVEL_SCORES), its
%   candidates taken (LEVEL_CANDIDATES), and an image's candidates are
%   suppressed as soon as its last level is done. Each image's results do
%   not depend on the others: a level's maps are its own whatever the
%   batch holds.
%
%   See also TEMPLATE_DETECT, DETECT_SCENES, BATCHED_LEVEL_MAPS.
  count = numel(images);
  angles = numel(opts.rotations);
  perMap = max(20, 4 * min(opts.maxDetections, 1000));   % candidates kept per score map
  levels = cellfun(@numel, scales);
  owner = repelem(1:count, levels);                        % the image of each level, in order
  step = cell2mat(arrayfun(@(k) 1:levels(k), 1:count, 'UniformOutput', false));
  queued = cell2mat(cellfun(@(s) reshape(s, 1, []), scales, 'UniformOutput', false));
  dets = repmat({zeros(0, 7)}, 1, count);
  features = repmat({zeros(0, 3)}, 1, count);
  info = struct('scales', reshape(scales, 1, []), 'scoring', 0, 'candidates', 0, 'total', 0);
  % One cell per level and angle; the pool below takes them angle by
  % angle, the scales inner, the order in which ties are broken.
  candidates = arrayfun(@(k) cell(levels(k), angles), 1:count, 'UniformOutput', false);
  found = candidates;
  pending = {};                     % maps of the next levels, a batch at a time
  for q = 1:numel(owner)
    k = owner(q);
    si = step(q);
    t = tic;
    if isempty(pending)
      pending = batched_level_maps(model, search, images, queued(q:end), owner(q:end));
    end
    if si == 1
      hint = [];                    % made by the first level that needs it
    end
    [level, hint] = level_scores(model, search, images{k}, scales{k}(si), pending{1}, hint);
    pending(1) = [];
    info(k).scoring = info(k).scoring + toc(t);
    t = tic;
    [candidates{k}(si, :), found{k}(si, :)] = level_candidates(model, level, scales{k}(si), opts.rotations, perMap);
    if si == levels(k)
      [dets{k}, features{k}] = suppressed(candidates{k}, found{k}, opts);
      candidates{k} = [];
      found{k} = [];
    end
    info(k).candidates = info(k).candidates + toc(t);
  end
end

function [dets, features] = suppressed(candidates, found, opts)
  % The best of each group of overlapping candidates, best first.
  dets = zeros(0, 7);
  features = zeros(0, 3);
  pool = cat(1, candidates{:});
  allFeatures = cat(1, found{:});
  if ~isempty(pool)
    keep = suppress_overlaps(pool(:, 1:4), pool(:, 7), opts.overlap, opts.maxDetections, opts.inside);
    dets = pool(keep, :);
    features = allFeatures(keep, :);
  end
end
