function [level, hint] = level_scores(model, search, image, scale, given, hint)
%LEVEL_SCORES  The local maxima of every angle's window scores at one level of the pyramid.
%   LEVEL = LEVEL_SCORES(MODEL, SEARCH, IMAGE, SCALE) scores the windows
%   of the grey double IMAGE resampled by 1/SCALE (a level, LEVEL_MAPS)
%   at every reference position whose template box lies inside it, at
%   every angle, and keeps the local maxima of each angle's scores above
%   the threshold. SEARCH holds what every level shares:
%     bank         the model's filter bank (kernels and stamps)
%     turned       A x 3 cell, the elements at each of A angles
%                  {orientation, dx, dy} (TURN_ELEMENTS)
%     mode         'calibrated', 'template' or 'standardised'
%                  (WINDOW_SCORES)
%     appearance   the weight of the correlation in standardised scores
%                  (0 for none)
%     correlate    whether the correlation with MODEL.appearance is needed
%     threshold    the ranking score a maximum must exceed to be kept
%     tileSize     the largest side of a tile's core (LEVEL_TILES)
%   LEVEL has fields
%     sx, sy   image pixels per level pixel along rows and columns
%     peaks    1 x A cell, each angle's maxima as rows [px py score T C D
%              key]: the reference position (row, column) in the level,
%              the ranking score, the template's score, the correlation,
%              the window's spread, and the position's index in the
%              level's run of positions (columns outer), in tile order
%
%   The level is computed tile by tile, so that memory is bounded by the
%   tile: each tile reports the maxima in its core, its overlap giving
%   every stage the neighbours it reads. The equalization's floor is the
%   whole level's (the tiles' largest local means are found first, their
%   filter energies kept for the second pass when all of them fit in
%   KEPT_VALUES single values, else filtered again; the runs of tiles
%   below take the padded images of the first tiles from the first pass,
%   as many as fit in the bytes of BATCH_VALUES singles), and
%   standardised scores take their mean and deviation from sums over all
%   tiles' cores, made in a first pass; a level of one tile keeps its maps
%   from that pass rather than computing them again.
%
%   LEVEL = LEVEL_SCORES(MODEL, SEARCH, IMAGE, SCALE, GIVEN) takes the maps
%   of the level's tiles from the cell GIVEN (one struct of fields T, C, D
%   per tile, BATCHED_LEVEL_MAPS) instead of computing them; GIVEN = []
%   computes them as above.
%
%   A tiled level left to this function where the plug-in is built (too
%   large for a batch) and whose scores are not standardised has no first
%   pass: its tiles run through SCORE_LEVELS a run at a time, the tiles
%   likeliest to hold the level's largest local mean first, each run
%   equalized with the largest found so far; the tiles of earlier runs that
%   saw a smaller one than the level's are scored again with it, so every
%   tile has the floor of the first pass, bit for bit.
%   [LEVEL, HINT] = LEVEL_SCORES(..., GIVEN, HINT) takes and gives the
%   photograph's coarse gradient energies that order the tiles ([] until a
%   level needs them), so that the levels of one photograph make them once.
  [r, c] = size(image);
  [m, n, A, B] = level_resampling(model, r, c, scale);
  level.sx = r / m;
  level.sy = c / n;
  rows = model.refX:m - model.size(1) + model.refX;   % reference positions whose box lies inside
  cols = model.refY:n - model.size(2) + model.refY;
  tiles = level_tiles(model, search.turned, rows, cols, m, n, search.tileSize);
  shared = struct('A', A, 'B', B, 'm', m, 'n', n, 'mean', mean(image(:)), 'floorFraction', model.floorFraction);
  count = numel(tiles);
  floors = model.floorFraction + zeros(1, count);
  filtered = cell(1, count);
  if nargin < 5
    given = [];
  end
  % A tiled level left to this function where the plug-in is built (too
  % large for a batch of BATCHED_LEVEL_MAPS) takes its tiles' maps from it
  % a run of tiles at a time; memory stays bounded by the run.
  useRuns = isempty(given) && count > 1 && levels_batchable(model, search);
  if nargin < 6
    hint = [];
  end
  if useRuns && ~strcmp(search.mode, 'standardised')
    [found, hint] = carried_runs(model, search, image, tiles, shared, rows, level, hint);
    level.peaks = level_peaks(found, size(search.turned, 1));
    return;
  end
  tileRun = [];
  if count > 1 && isempty(given)
    % The floor is floorFraction times the level's largest local mean:
    % each tile's floor fraction is scaled by the level's largest over
    % its own.
    values = sum(arrayfun(@(t) prod(diff(t.part, 1, 2) + 1), tiles)) * model.O;
    shared.keep = values <= kept_values() && ~useRuns;
    % The runs take the padded images of the level's first tiles from the
    % first pass, as many as fit in the bytes of a batch's singles.
    shared.entryValues = useRuns * batch_values(search) / 2;
    [floors, filtered, shared.entries] = level_floors(model, search, image, scale, tiles, shared);
    shared.keep = false;
  end
  stats = [];
  kept = [];
  if strcmp(search.mode, 'standardised')
    sums = cell(1, count);
    for k = 1:count
      if ~isempty(given)
        maps = given{k};
      else
        shared.floorFraction = floors(k);
        shared.filtered = filtered{k};
        filtered{k} = [];
        [maps, tileRun] = computed_maps(model, search, image, scale, tiles, k, shared, floors, useRuns, tileRun);
      end
      sums{k} = tile_sums(maps, tiles(k));
      if count == 1
        kept = maps;
      end
    end
    stats = score_statistics(sums, search.appearance);
  end
  found = cell(1, count);
  for k = 1:count
    if ~isempty(given)
      maps = given{k};
    elseif isempty(kept)
      shared.floorFraction = floors(k);
      shared.filtered = filtered{k};
      filtered{k} = [];
      [maps, tileRun] = computed_maps(model, search, image, scale, tiles, k, shared, floors, useRuns, tileRun);
    else
      maps = kept;
    end
    found{k} = tile_peaks(model, search, maps, tiles(k), rows, stats);
  end
  level.peaks = level_peaks(found, size(search.turned, 1));
end

function peaks = level_peaks(found, angles)
  % Each angle's maxima of all the tiles, in tile order.
  peaks = cell(1, angles);
  for a = 1:angles
    hit = cellfun(@(f) reshape(f{a}, [], 7), found(:), 'UniformOutput', false);
    peaks{a} = cat(1, zeros(0, 7), hit{:});
  end
end

function [found, hint] = carried_runs(model, search, image, tiles, shared, rows, level, hint)
  % The tiles' maxima from the plug-in a run at a time, each run's floor
  % group given the largest local mean of the runs before it. A tile's
  % maps depend on the level's largest only through its floor fraction, so
  % the tiles whose fraction came out other than the level's final one
  % (those of runs before the one holding the largest) are scored again
  % with it. Runs in order of the tiles' likely largest local means make
  % that rare.
  count = numel(tiles);
  ff = model.floorFraction;
  if isempty(hint)
    hint = gradient_hint(image);
  end
  order = likely_largest_first(model, hint, tiles, level.sx, level.sy);
  values = arrayfun(@(t) prod(diff(t.part, 1, 2) + 1), tiles) * model.O;
  largest = NaN(1, count);
  used = NaN(1, count);
  found = cell(1, count);
  top = -Inf;                       % a top, so that a run of one tile is a tile of its group
  for run = runs_of(order, values, run_values(search))
    [largest(run{1}), used(run{1}), found(run{1})] = run_peaks(model, search, image, tiles, shared, rows, ...
                                                               run{1}, ff + zeros(size(run{1})), 1, top);
    top = max([top, largest(run{1})]);
  end
  final = ff + zeros(1, count);
  fixable = largest > 0;
  final(fixable) = ff * max(largest) ./ largest(fixable);
  again = find(used ~= final);
  for run = runs_of(again, values, run_values(search))
    [~, ~, found(run{1})] = run_peaks(model, search, image, tiles, shared, rows, run{1}, final(run{1}), 0, NaN);
  end
end

function runs = runs_of(picked, values, limit)
  % The tiles PICKED, in that order, cut into runs whose filter map
  % values total at most LIMIT (at least one tile each).
  runs = {};
  first = 1;
  while first <= numel(picked)
    last = first;
    while last < numel(picked) && sum(values(picked(first:last + 1))) <= limit
      last = last + 1;
    end
    runs{end + 1} = picked(first:last); %#ok<AGROW>
    first = last + 1;
  end
end

function [largest, used, found] = run_peaks(model, search, image, tiles, shared, rows, run, fractions, group, top)
  % One SCORE_LEVELS call on the tiles RUN, in floor group GROUP with the
  % top TOP from earlier runs (group 0: each with its own fraction): each
  % tile's own largest local mean, the fraction it was equalized with, and
  % its maxima.
  entries = level_entry();
  for j = run
    entries(end + 1) = level_entry(model, image, shared.mean, shared.A, shared.B, tiles(j), group); %#ok<AGROW>
  end
  [T, C, D, largest, used] = score_level_entries(model, search, entries, fractions, top + zeros(size(run)));
  found = cell(1, numel(run));
  for i = 1:numel(run)
    maps = struct('T', {T(i, :)}, 'C', C{i}, 'D', D{i});
    found{i} = tile_peaks(model, search, maps, tiles(run(i)), rows, []);
  end
end

function hint = gradient_hint(image)
  % The photograph's squared gradients on a grid of q x q pixel blocks'
  % means (at most about 2^20 blocks): what orders a large level's tiles.
  [r, c] = size(image);
  q = min([ceil(sqrt(r * c / 2 ^ 20)), r, c]);
  a = floor(r / q);
  b = floor(c / q);
  block = image(1:a * q, 1:b * q);
  means = reshape(sum(reshape(block, q, a * b * q), 1), a, q, b);
  means = reshape(sum(means, 2), a, b) / (q * q);
  g = zeros(a, b);
  g(1:end - 1, :) = diff(means, 1, 1) .^ 2;
  g(:, 1:end - 1) = g(:, 1:end - 1) + diff(means, 1, 2) .^ 2;
  hint = struct('q', q, 'g', g);
end

function order = likely_largest_first(model, hint, tiles, sx, sy)
  % The tiles by the largest window mean of the gradient energies over
  % their part (windows of about the equalization's size), largest first,
  % ties in tile order: a guess at which holds the level's largest local
  % mean energy, which decides only how many tiles are scored twice.
  [a, b] = size(hint.g);
  w = max(1, round((2 * model.halfWindow + 1) * [sx, sy] / hint.q));
  local = conv2(ones(w(1), 1) / w(1), ones(1, w(2)) / w(2), hint.g, 'same');
  guess = zeros(1, numel(tiles));
  for k = 1:numel(tiles)
    p = tiles(k).part;
    r = min(a, max(1, floor((p(1, 1) - 1) * sx / hint.q) + 1)):min(a, max(1, ceil(p(1, 2) * sx / hint.q)));
    c = min(b, max(1, floor((p(2, 1) - 1) * sy / hint.q) + 1)):min(b, max(1, ceil(p(2, 2) * sy / hint.q)));
    guess(k) = max(max(local(r, c)));
  end
  [~, order] = sort(-guess);
end

function [maps, tileRun] = computed_maps(model, search, image, scale, tiles, k, shared, floors, useRuns, tileRun)
  % Tile k's maps: from the plug-in, the tiles from k on whose filter
  % maps total at most RUN_VALUES in one call (TILERUN keeps that run's maps
  % for the tiles after k), or from the kernels called one after the
  % other (TILE_MAPS).
  if ~useRuns
    maps = tile_maps(model, search, image, scale, tiles(k), shared);
    return;
  end
  if isempty(tileRun) || k < tileRun.first || k > tileRun.last
    values = arrayfun(@(t) prod(diff(t.part, 1, 2) + 1), tiles) * model.O;
    run = runs_of(k:numel(tiles), values, run_values(search));
    last = run{1}(end);
    entries = level_entry();
    for j = k:last
      if isfield(shared, 'entries') && ~isempty(shared.entries{j})
        entries(end + 1) = shared.entries{j}; %#ok<AGROW>
      else
        entries(end + 1) = level_entry(model, image, shared.mean, shared.A, shared.B, tiles(j), 0); %#ok<AGROW>
      end
    end
    [T, C, D] = score_level_entries(model, search, entries, floors(k:last));
    tileRun = struct('first', k, 'last', last, 'maps', {cell(1, numel(entries))});
    for i = 1:numel(entries)
      tileRun.maps{i} = struct('T', {T(i, :)}, 'C', C{i}, 'D', D{i});
    end
  end
  maps = tileRun.maps{k - tileRun.first + 1};
end

function n = run_values(search)
  % The most filter map values of a run of tiles: twice a batch's, eight
  % tiles of 1024 x 1024 at 8 orientations, enough to give every worker
  % a tile at 8 threads, in memory bounded by the run (its padded images
  % and maps). The run's size changes which thread scores a tile, never
  % its bits.
  n = 2 * batch_values(search);
end

function n = kept_values()
  % The most single values of filter energies a level keeps between its
  % two passes (128 MB): a small photograph's tiled levels are filtered
  % once, a large one's twice, in memory bounded by the tile.
  n = 2 ^ 25;
end

function maps = tile_maps(model, search, image, scale, tile, shared)
  % The template's score for every angle (T, single), the correlation (C)
  % and the spread (D) at the tile's positions TILE.ext of the level.
  if tile.whole
    level = level_maps(model, search.bank, image, scale);
  else
    part = shared;
    part.rows = tile.part(1, :);
    part.cols = tile.part(2, :);
    level = level_maps(model, search.bank, image, scale, part);
  end
  O = model.O;
  [m, n] = size(level.R{1});
  pooled = alloc_map_grid(m, n, O);
  peak_pool(1, m, n, O, model.L, model.S, level.R, pooled);
  level.R = [];
  er = tile.ext{1} - tile.part(1, 1) + 1;             % the positions in the tile's maps
  ec = tile.ext{2} - tile.part(2, 1) + 1;
  [F, pad] = search_fraction(m, n, er, ec);
  if any(pad)
    [pooled, m, n] = widened(pooled, pad);
  end
  maps.T = cell(1, size(search.turned, 1));
  for a = 1:size(search.turned, 1)
    S = {NaN(m, n, 'single')};
    peakScore = zeros(1, 1, 'single');
    peakX = zeros(1, 1);
    peakY = zeros(1, 1);
    match_score(1, m, n, O, model.K, search.turned{a, 1}, search.turned{a, 2}, search.turned{a, 3}, ...
                model.weight, model.offset, pooled, S, peakScore, peakX, peakY, F);
    maps.T{a} = S{1}(er + pad(1), ec + pad(2));
  end
  clear pooled S;
  maps.C = zeros(numel(er), numel(ec));
  if search.correlate
    C = appearance_map(level.image, model.appearance, model.refX, model.refY);
    maps.C = C(er, ec);
  end
  D = window_spread(level.image, model.size(1), model.size(2), model.refX, model.refY);
  maps.D = D(er, ec);
end

function [grown, m, n] = widened(pooled, pad)
  % The pooled maps with PAD(1) rows and PAD(2) columns of zeros on each
  % side, m x n each.
  [m0, n0] = size(pooled{1});
  m = m0 + 2 * pad(1);
  n = n0 + 2 * pad(2);
  grown = alloc_map_grid(m, n, numel(pooled));
  for o = 1:numel(pooled)
    grown{o}(pad(1) + 1:pad(1) + m0, pad(2) + 1:pad(2) + n0) = pooled{o};
  end
end

function sums = tile_sums(maps, tile)
  % Per angle, the sums over the tile's core that standardised scores
  % take their mean and deviation from (SCORE_STATISTICS).
  core = tile_core(tile);
  sums = cell(1, numel(maps.T));
  c = maps.C(core{:});
  for a = 1:numel(maps.T)
    T = double(maps.T{a}(core{:}));
    sums{a} = [numel(T), sum(T(:)), sum(T(:) .^ 2), sum(c(:)), sum(c(:) .^ 2), sum(T(:) .* c(:))];
  end
end

function peaks = tile_peaks(model, search, maps, tile, rows, stats)
  % The local maxima in the tile's core, per angle, as rows [px py score
  % T C D key] with key the position's index in the level's positions (the
  % order of ties).
  core = tile_core(tile);
  peaks = cell(1, numel(maps.T));
  for a = 1:numel(maps.T)
    level = [];
    if ~isempty(stats)
      level = stats{a};
    end
    [score, centre, deviation] = window_scores(model, search.mode, search.appearance, maps.T{a}, maps.C, maps.D, level);
    [px, py, score, at] = local_maxima(score, centre, deviation, search.threshold);
    inside = ismember(px, core{1}) & ismember(py, core{2});
    at = at(inside);
    px = px(inside) + tile.ext{1}(1) - 1;
    py = py(inside) + tile.ext{2}(1) - 1;
    key = (py - model.refY) * numel(rows) + px - rows(1) + 1;
    peaks{a} = [px, py, score(inside), reshape(double(maps.T{a}(at)), [], 1), ...
                reshape(maps.C(at), [], 1), reshape(maps.D(at), [], 1), key];
  end
end

function core = tile_core(tile)
  % The tile's core as indices into its positions TILE.ext.
  core = {tile.core(1, 1) - tile.ext{1}(1) + 1:tile.core(1, 2) - tile.ext{1}(1) + 1, ...
          tile.core(2, 1) - tile.ext{2}(1) + 1:tile.core(2, 2) - tile.ext{2}(1) + 1};
end
