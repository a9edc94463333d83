function [floors, filtered] = level_floors(model, bank, image, scale, tiles, shared)
%LEVEL_FLOORS  The floor fraction of every tile of a level, from the level's largest local mean.
%   [FLOORS, FILTERED] = LEVEL_FLOORS(MODEL, BANK, IMAGE, SCALE, TILES,
%   SHARED) filters each of the level's TILES (LEVEL_TILES; SHARED as
%   LEVEL_SCORES makes it: the level's resampling, size, the image's mean)
%   for its largest local mean energy before equalization, and gives each
%   tile the floor fraction that makes its floor MODEL.floorFraction times
%   the largest over the whole level: MODEL.floorFraction times the
%   level's largest over the tile's own (MODEL.floorFraction where the
%   tile's is not positive). FILTERED{k} holds tile k's filter energies
%   and padded part where SHARED.keep asks for them (LEVEL_MAPS), else [].
%
%   See also LEVEL_SCORES, LEVEL_MAPS, BATCHED_LEVEL_MAPS.
  count = numel(tiles);
  largest = zeros(1, count);
  filtered = cell(1, count);
  for k = 1:count
    part = shared;
    part.rows = tiles(k).part(1, :);
    part.cols = tiles(k).part(2, :);
    part.meansOnly = true;
    level = level_maps(model, bank, image, scale, part);
    largest(k) = level.largestMean;
    if isfield(level, 'filtered')
      filtered{k} = level.filtered;
    end
  end
  floors = model.floorFraction + zeros(1, count);
  fixable = largest > 0;
  floors(fixable) = model.floorFraction * max(largest) ./ largest(fixable);
end
