function [floors, filtered, entries] = level_floors(model, search, image, scale, tiles, shared)
%LEVEL_FLOORS  The floor fraction of every tile of a level, from the level's largest local mean.
%   [FLOORS, FILTERED, ENTRIES] = LEVEL_FLOORS(MODEL, SEARCH, IMAGE, SCALE,
%   TILES, SHARED) filters each of the level's TILES (LEVEL_TILES; SEARCH and
%   SHARED as LEVEL_SCORES makes them: the filter bank, the level's
%   resampling, size, the image's mean) for its largest local mean energy
%   before equalization, and gives each tile the floor fraction that makes
%   its floor MODEL.floorFraction times the largest over the whole level:
%   MODEL.floorFraction times the level's largest over the tile's own
%   (MODEL.floorFraction where the tile's is not positive). FILTERED{k}
%   holds tile k's filter energies and padded part where SHARED.keep asks
%   for them (LEVEL_MAPS), else []. ENTRIES{k} holds what SCORE_LEVELS
%   takes of tile k (LEVEL_ENTRY, floor group 0) where the plug-in below
%   measured the tiles, for the first tiles whose padded images total at
%   most SHARED.entryValues values (none without that field), else [].
%
%   Where the LARGEST_LOCAL_MEANS plug-in is built and no energies are
%   kept, it measures the tiles, a run of tiles per call whose padded
%   parts (doubles) take at most the bytes of BATCH_VALUES(SEARCH) single
%   values, the tiles of a run spread over the cores; its values are those
%   of LEVEL_MAPS, bit for bit.
%
%   See also LEVEL_SCORES, LEVEL_MAPS, BATCHED_LEVEL_MAPS, LARGEST_LOCAL_MEANS.
  count = numel(tiles);
  filtered = cell(1, count);
  entries = cell(1, count);
  keep = isfield(shared, 'keep') && shared.keep;
  if ~keep && exist('largest_local_means', 'file') == 3 %#ok<EXIST> the plug-in where it is built
    entryValues = 0;
    if isfield(shared, 'entryValues')
      entryValues = shared.entryValues;
    end
    [largest, entries] = measured_runs(model, search, image, tiles, shared, entryValues);
  else
    largest = zeros(1, count);
    for k = 1:count
      part = shared;
      part.rows = tiles(k).part(1, :);
      part.cols = tiles(k).part(2, :);
      part.meansOnly = true;
      level = level_maps(model, search.bank, image, scale, part);
      largest(k) = level.largestMean;
      if isfield(level, 'filtered')
        filtered{k} = level.filtered;
      end
    end
  end
  floors = model.floorFraction + zeros(1, count);
  fixable = largest > 0;
  floors(fixable) = model.floorFraction * max(largest) ./ largest(fixable);
end

function [largest, entries] = measured_runs(model, search, image, tiles, shared, entryValues)
  % The tiles' largest local means from the plug-in, a run of tiles per
  % call (at least one), and the entries of the first tiles whose padded
  % images total at most ENTRYVALUES values.
  count = numel(tiles);
  largest = zeros(1, count);
  entries = cell(1, count);
  bank = search.bank;
  [O, ns] = size(bank.kernels);
  kernels = cat(3, bank.kernels{:});                  % kernel (o, k) at page o + O (k - 1)
  kr = real(kernels);
  ki = imag(kernels);
  values = arrayfun(@(t) prod(diff(t.part, 1, 2) + 1 + 2 * model.h), tiles);
  bound = batch_values(search) / 2;                  % doubles in the bytes of the batch's singles
  first = 1;
  while first <= count
    last = first;
    while last < count && sum(values(first:last + 1)) <= bound
      last = last + 1;
    end
    padded = cell(1, last - first + 1);
    for k = first:last
      entry = level_entry(model, image, shared.mean, shared.A, shared.B, tiles(k), 0);
      padded{k - first + 1} = entry.padded;
      if sum(values(1:k)) <= entryValues
        entries{k} = entry;
      end
    end
    means = zeros(1, numel(padded));
    largest_local_means(O, model.h, ns, kr, ki, model.margin, model.halfWindow, numel(padded), ...
                        cellfun(@rows, padded), cellfun(@columns, padded), padded, means);
    largest(first:last) = means;
    first = last + 1;
  end
end
