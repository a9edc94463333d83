function maps = whole_level_maps(model, search, image, scales)
%WHOLE_LEVEL_MAPS  The maps of the next levels scored whole, from one SCORE_LEVELS call.
%   MAPS = WHOLE_LEVEL_MAPS(MODEL, SEARCH, IMAGE, SCALES) is a 1 x k cell
%   for the first k >= 1 of the levels SCALES (LEVEL_SCORES' arguments):
%   for a leading run of levels that are one tile each (LEVEL_TILES),
%   whose filter maps total at most BATCH_VALUES values (at least one
%   level), each level's maps as LEVEL_SCORES keeps them (fields T, C, D
%   at the tile's positions), all computed by one call of the plug-in
%   SCORE_LEVELS; otherwise (the first level is tiled, or the plug-in is
%   not built, or the model's picture is not a real full array of the
%   window's size) {[]}, and LEVEL_SCORES computes that level itself. The
%   maps hold the same bits as LEVEL_SCORES' own.
%
%   See also LEVEL_SCORES, LEVEL_MAPS, TEMPLATE_DETECT.
  maps = {[]};
  if ~batchable(model, search)
    return;
  end
  [r, c] = size(image);
  h = model.h;
  taken = struct('padded', {}, 'rows', {}, 'cols', {}, 'pad', {}, 'F', {});
  values = 0;
  for k = 1:numel(scales)
    [m, n, A, B] = level_resampling(model, r, c, scales(k));
    rows = model.refX:m - model.size(1) + model.refX;
    cols = model.refY:n - model.size(2) + model.refY;
    tiles = level_tiles(model, search.turned, rows, cols, m, n, search.tileSize);
    values = values + m * n * model.O;
    if numel(tiles) > 1 || (k > 1 && values > batch_values())
      break;
    end
    [F, pad] = search_fraction(m, n, tiles.ext{1}, tiles.ext{2});
    padded = (A * (image - mean(image(:)))) * B.';      % as LEVEL_MAPS resamples a whole level
    taken(k) = struct('padded', padded, 'rows', tiles.ext{1}, 'cols', tiles.ext{2}, 'pad', pad, 'F', F);
  end
  N = numel(taken);
  if N == 0
    return;
  end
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
  keptRows = arrayfun(@(t) numel(t.rows), taken);
  keptCols = arrayfun(@(t) numel(t.cols), taken);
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
  pads = cat(1, taken.pad);
  score_levels(O, h, ns, real(kernels), imag(kernels), model.margin, model.halfWindow, model.saturation, ...
               model.L, model.S, angles, K, EO, EDX, EDY, model.weight, model.offset, ...
               model.size(1), model.size(2), model.refX, model.refY, double(search.correlate), example, ...
               N, arrayfun(@(t) size(t.padded, 1), taken), arrayfun(@(t) size(t.padded, 2), taken), ...
               arrayfun(@(t) t.rows(1), taken), keptRows, arrayfun(@(t) t.cols(1), taken), keptCols, ...
               pads(:, 1), pads(:, 2), model.floorFraction + zeros(1, N), [taken.F], ...
               {taken.padded}, T, C, D);
  maps = cell(1, N);
  for i = 1:N
    maps{i} = struct('T', {T(i, :)}, 'C', C{i}, 'D', D{i});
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

function n = batch_values()
  % The most filter map values (single) the levels of one call hold
  % together (128 MB), so that the call's memory stays bounded by a part of
  % the pyramid.
  n = 2 ^ 25;
end
