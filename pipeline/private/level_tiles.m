function tiles = level_tiles(model, turned, rows, cols, m, n, side)
%LEVEL_TILES  A detection level's positions cut into tiles scored one at a time.
%   TILES = LEVEL_TILES(MODEL, TURNED, ROWS, COLS, M, N, SIDE) cuts the
%   reference positions ROWS x COLS of an M x N level into cores of at most
%   SIDE x SIDE positions, rows fastest. TURNED holds the elements at each
%   angle (rows of {orientation, dx, dy}, as TURN_ELEMENTS gives them).
%   Each tile is a struct with fields
%     core   [first last] rows; [first last] columns: the positions whose
%            local maxima the tile reports
%     ext    {rows, columns}: the core and one more position on every side
%            within ROWS x COLS, the neighbours of its 3 x 3 local maxima
%     part   [first last] rows; [first last] columns of the level that the
%            tile computes: EXT and the halo every stage reads beyond it
%     whole  true when the level is one tile (its part the whole level)
%   An axis that fits in one core is not cut: its part is the whole axis.
  halo = tile_halo(model, turned);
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

function blocks = axis_plan(span, extent, halo, side)
  % SPAN (a run of positions on an axis of EXTENT) cut into nearly equal
  % cores of at most SIDE. Every part has the length of the longest core
  % with its overlap, moved inwards at the ends of the axis, so that the
  % filtering's and the correlation's transforms have one size per level.
  count = max(1, ceil(numel(span) / side));          % an infinite SIDE: one core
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
