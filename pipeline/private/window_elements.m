function F = window_elements(model, bank, image, dets)
%WINDOW_ELEMENTS  Each element's pooled response in detected windows.
%   F = WINDOW_ELEMENTS(MODEL, BANK, IMAGE, DETS) gives, for every row of
%   DETS (TEMPLATE_DETECT's detections of MODEL in the grey double IMAGE:
%   box, angle, scale, score), the pooled response (PEAK_POOL) that each of
%   the K elements, turned by the detection's angle (TURN_ELEMENTS), reads
%   at the window's reference position of its level: the best response
%   within the element's shifts, the numbers that MATCH_SCORE weighs. F is
%   M x K double; an element displaced outside the level reads 0, so that
%   sum(F .* weight' - offset') is the window's template score (up to the
%   single-precision rounding of MATCH_SCORE's running sum). BANK holds
%   the kernels MODEL was learned with (FILTER_BANK). Each level is
%   computed whole, once for all the detections at its scale.
%
%   See also TEMPLATE_DETECT, LEVEL_MAPS, ELEMENT_WEIGHTS.
  K = model.K;
  O = model.O;
  F = zeros(size(dets, 1), K);
  if isempty(dets)
    return;
  end
  scales = unique(dets(:, 6));
  for s = scales(:)'
    level = level_maps(model, bank, image, s);
    [m, n] = size(level.R{1});
    pooled = alloc_map_grid(m, n, O);
    peak_pool(1, m, n, O, model.L, model.S, level.R, pooled);
    level.R = [];
    rows = find(dets(:, 6) == s);
    angles = unique(dets(rows, 5));
    for a = angles(:)'
      [orientation, dx, dy] = turn_elements(model, a);
      at = rows(dets(rows, 5) == a);
      % The box's top-left corner (x, y) = ((py - refY) sy + 1/2,
      % (px - refX) sx + 1/2) gives the reference position (px, py).
      px = round((dets(at, 2) - 0.5) / level.sx) + model.refX;
      py = round((dets(at, 1) - 0.5) / level.sy) + model.refY;
      ex = px + dx(1:K)';                      % windows down, elements across
      ey = py + dy(1:K)';
      inside = ex >= 1 & ex <= m & ey >= 1 & ey <= n;
      where = (ey - 1) * m + ex;
      read = zeros(numel(at), K);
      for o = unique(orientation(1:K))'
        take = inside & (orientation(1:K)' == o);
        read(take) = pooled{o + 1}(where(take));
      end
      F(at, :) = read;
    end
  end
end
