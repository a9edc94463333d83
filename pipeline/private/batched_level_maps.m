function maps = batched_level_maps(model, search, image, scales)
%BATCHED_LEVEL_MAPS  The maps of the next levels of a pyramid, from one SCORE_LEVELS call.
%   MAPS = BATCHED_LEVEL_MAPS(MODEL, SEARCH, IMAGE, SCALES) is a 1 x k cell
%   for the first k >= 1 of the levels SCALES (LEVEL_SCORES' arguments):
%   for the leading levels whose filter maps total at most BATCH_VALUES
%   values (at least one level), each level's maps tile by tile
%   (LEVEL_TILES), a 1 x tiles cell of the maps LEVEL_SCORES keeps (fields
%   T, C, D at the tile's positions), all computed by one call of the
%   plug-in SCORE_LEVELS: a level of one tile from its padded image, the
%   tiles of a level from their padded parts with the level's floor, as
%   LEVEL_SCORES and LEVEL_MAPS make them. Where the plug-in is not built,
%   or the model's picture is not a real full array of the window's size,
%   MAPS is {[]} and LEVEL_SCORES computes the level itself. The maps hold
%   the same bits as LEVEL_SCORES' own.
%
%   See also LEVEL_SCORES, LEVEL_MAPS, TEMPLATE_DETECT.
  maps = {[]};
  if ~batchable(model, search)
    return;
  end
  [r, c] = size(image);
  h = model.h;
  entries = struct('padded', {}, 'rows', {}, 'cols', {}, 'pad', {}, 'F', {}, 'group', {});
  tileCounts = [];
  values = 0;
  centred = image - mean(image(:));                   % as LEVEL_MAPS resamples a whole level
  imageMean = mean(image(:));
  for k = 1:numel(scales)
    [m, n, A, B] = level_resampling(model, r, c, scales(k));
    rows = model.refX:m - model.size(1) + model.refX;
    cols = model.refY:n - model.size(2) + model.refY;
    tiles = level_tiles(model, search.turned, rows, cols, m, n, search.tileSize);
    values = values + m * n * model.O;
    if k > 1 && values > batch_values()
      break;
    end
    tileCounts(k) = numel(tiles); %#ok<AGROW>
    for t = tiles
      if t.whole
        padded = (A * centred) * B.';
        group = 0;
      else
        % The tile's part of the level and its border, resampled from
        % the pixels it needs, as LEVEL_MAPS does.
        At = A(t.part(1, 1):t.part(1, 2) + 2 * h, :);
        Bt = B(t.part(2, 1):t.part(2, 2) + 2 * h, :);
        pr = touched(At);
        pc = touched(Bt);
        padded = (At(:, pr) * (image(pr, pc) - imageMean)) * Bt(:, pc).';
        group = k;
      end
      er = t.ext{1} - t.part(1, 1) + 1;                % the positions in the tile's maps
      ec = t.ext{2} - t.part(2, 1) + 1;
      [F, pad] = search_fraction(size(padded, 1) - 2 * h, size(padded, 2) - 2 * h, er, ec);
      entries(end + 1) = struct('padded', padded, 'rows', er, 'cols', ec, 'pad', pad, 'F', F, 'group', group); %#ok<AGROW>
    end
  end
  N = numel(entries);
  angles = size(search.turned, 1);
  bank = search.bank;
  [O, ns] = size(bank.kernels);
  K = model.K;
  [EO, EDX, EDY] = deal(zeros(K, angles));
  for a = 1:angles
    EO(:, a) = search.turned{a, 1}(1:K);
    EDX(:, a) = search.turned{a, 2}(1:K);
    EDY(:, a) = search.turned{a, 3}(1:K);
  end
  kernels = cat(3, bank.kernels{:});                  % kernel (o, k) at page o + O (k - 1)
  keptRows = arrayfun(@(e) numel(e.rows), entries);
  keptCols = arrayfun(@(e) numel(e.cols), entries);
  T = cell(N, angles);
  C = cell(1, N);
  D = cell(1, N);
  for i = 1:N
    for a = 1:angles
      T{i, a} = zeros(keptRows(i), keptCols(i), 'single');
    end
    C{i} = zeros(keptRows(i), keptCols(i));
    D{i} = zeros(keptRows(i), keptCols(i));
  end
  example = [];
  if search.correlate
    example = double(model.appearance);
  end
  pads = reshape([entries.pad], 2, []);
  score_levels(O, h, ns, real(kernels), imag(kernels), model.margin, model.halfWindow, model.saturation, ...
               model.L, model.S, angles, K, EO, EDX, EDY, model.weight, model.offset, ...
               model.size(1), model.size(2), model.refX, model.refY, double(search.correlate), example, ...
               N, arrayfun(@(e) size(e.padded, 1), entries), arrayfun(@(e) size(e.padded, 2), entries), ...
               arrayfun(@(e) e.rows(1), entries), keptRows, arrayfun(@(e) e.cols(1), entries), keptCols, ...
               pads(1, :), pads(2, :), model.floorFraction + zeros(1, N), [entries.group], [entries.F], ...
               {entries.padded}, T, C, D);
  maps = cell(1, numel(tileCounts));
  last = 0;
  for k = 1:numel(tileCounts)
    maps{k} = cell(1, tileCounts(k));
    for t = 1:tileCounts(k)
      i = last + t;
      maps{k}{t} = struct('T', {T(i, :)}, 'C', C{i}, 'D', D{i});
    end
    last = last + tileCounts(k);
  end
end

function ok = batchable(model, search)
  % Whether the plug-in gives what LEVEL_SCORES would: it is built, the
  % elements and weights are there for every angle, and the correlation's
  % picture is what APPEARANCE_MAP hands the window statistics plug-in.
  ok = exist('score_levels', 'file') == 3 && ... %#ok<EXIST> the plug-in where it is built
       all(cellfun(@numel, search.turned(:)) >= model.K) && numel(model.weight) >= model.K && ...
       numel(model.offset) >= model.K;
  if ok && search.correlate
    p = model.appearance;
    ok = isnumeric(p) && isreal(p) && ~issparse(p) && isequal(size(p), model.size(1:2));
  end
end

function span = touched(A)
  % The run of input samples that the rows of the sparse matrix A read.
  [~, j] = find(A);
  span = min(j):max(j);
end

function n = batch_values()
  % The most filter map values (single) the levels of one call hold
  % together (128 MB), so that the call's memory stays bounded by a part of
  % the pyramid.
  n = 2 ^ 25;
end
