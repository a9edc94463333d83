function maps = batched_level_maps(model, search, images, scales, owner)
%BATCHED_LEVEL_MAPS  The maps of the next levels of one or more pyramids, from one SCORE_LEVELS call.
%   MAPS = BATCHED_LEVEL_MAPS(MODEL, SEARCH, IMAGE, SCALES) is a 1 x k cell
%   for the first k >= 1 of the levels SCALES of IMAGE (LEVEL_SCORES'
%   arguments): for the leading levels whose filter maps total at most
%   BATCH_VALUES values, each level's maps tile by tile
%   (LEVEL_TILES), a 1 x tiles cell of the maps LEVEL_SCORES keeps (fields
%   T, C, D at the tile's positions), all computed by one call of the
%   plug-in SCORE_LEVELS: a level of one tile from its padded image, the
%   tiles of a level from their padded parts with the level's floor, as
%   LEVEL_SCORES and LEVEL_MAPS make them. Where the plug-in is not built,
%   or the model's picture is not a real full array of the window's size,
%   and for a first level whose maps alone exceed BATCH_VALUES (the
%   large levels of a large photograph, which a batch would hold whole),
%   MAPS is {[]} and LEVEL_SCORES computes the level itself, in memory
%   bounded by its tiles. The maps hold
%   the same bits as LEVEL_SCORES' own.
%
%   MAPS = BATCHED_LEVEL_MAPS(MODEL, SEARCH, IMAGES, SCALES, OWNER) takes
%   the levels of several images in one call: level j is IMAGES{OWNER(j)}
%   resampled by 1/SCALES(j). A level's maps do not depend on the others
%   in its call (each is its own padded image, and the tiles of a level
%   share a floor with no other level's), so the levels of many small
%   images fill the plug-in's threads where one image's few cannot.
%
%   See also LEVEL_SCORES, LEVEL_MAPS, SEARCH_SCENES.
  maps = {[]};
  if ~levels_batchable(model, search)
    return;
  end
  if nargin < 5
    images = {images};
    owner = ones(1, numel(scales));
  end
  limit = batch_values(search);
  entries = level_entry();
  tileCounts = [];
  values = 0;
  imageMeans = NaN(1, numel(images));                 % each image's, once it is needed
  for k = 1:numel(scales)
    image = images{owner(k)};
    [r, c] = size(image);
    [m, n, A, B] = level_resampling(model, r, c, scales(k));
    values = values + m * n * model.O;
    if values > limit
      % The batch is full; a first level too large for a batch by itself
      % is left to LEVEL_SCORES, which takes its tiles from the plug-in a
      % run at a time.
      if k == 1
        return;
      end
      break;
    end
    rows = model.refX:m - model.size(1) + model.refX;
    cols = model.refY:n - model.size(2) + model.refY;
    tiles = level_tiles(model, search.turned, rows, cols, m, n, search.tileSize);
    if isnan(imageMeans(owner(k)))
      imageMeans(owner(k)) = mean(image(:));
    end
    tileCounts(k) = numel(tiles); %#ok<AGROW>
    for t = tiles
      group = k;                                      % the tiles of a level share its floor
      if t.whole
        group = 0;
      end
      entries(end + 1) = level_entry(model, image, imageMeans(owner(k)), A, B, t, group); %#ok<AGROW>
    end
  end
  [T, C, D] = score_level_entries(model, search, entries, model.floorFraction + zeros(1, numel(entries)));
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
