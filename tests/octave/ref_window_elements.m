function F = ref_window_elements(model, bank, image, dets)
%REF_WINDOW_ELEMENTS  WINDOW_ELEMENTS read one window and one element at a time.
%   F = REF_WINDOW_ELEMENTS(MODEL, BANK, IMAGE, DETS) is what
%   WINDOW_ELEMENTS gives, each element's pooled response at each detected
%   window's reference position (0 outside the level), read by a plain walk
%   over the detections and the elements.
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
    rows = find(dets(:, 6) == s);
    angles = unique(dets(rows, 5));
    for a = angles(:)'
      [orientation, dx, dy] = turn_elements(model, a);
      for i = rows(dets(rows, 5) == a)'
        % The box's top-left corner (x, y) = ((py - refY) sy + 1/2,
        % (px - refX) sx + 1/2) gives the reference position (px, py).
        px = round((dets(i, 2) - 0.5) / level.sx) + model.refX;
        py = round((dets(i, 1) - 0.5) / level.sy) + model.refY;
        ex = px + dx;
        ey = py + dy;
        inside = find(ex >= 1 & ex <= m & ey >= 1 & ey <= n);
        for k = inside(:)'
          F(i, k) = pooled{orientation(k) + 1}(ex(k), ey(k));
        end
      end
    end
  end
end
