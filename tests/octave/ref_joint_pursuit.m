function [RM, eo, ex, ey, ew, eoff, common, canvases] = ref_joint_pursuit(O, L, S, K, Rr, N, X, Y, RM, h, ...
    masks, stamps, T, cw, ck, co, eo, ex, ey, ew, eoff, common, canvases, style)
%REF_JOINT_PURSUIT  Reference of joint_pursuit: the same 23 arguments, the
%   written arrays returned. Written out literally, loop by loop, with every
%   precision change explicit (Octave computes single .* double in single).
%   STYLE 'vectorised' pools and inhibits whole windows at a time instead:
%   every element of a window is computed by the same operations, and no
%   result depends on the order of the positions, so the outcome is the same
%   at a fraction of the time (for realistic sizes).
  if nargin < 24
    style = 'literal';
  end
  fast = strcmp(style, 'vectorised');
  t = ref_neighbour_table(O, L, S);
  % The response grid, N x O, from host cells i + Rr*o.
  grid = cell(N, O);
  for i = 0:N-1
    for o = 0:O-1
      grid{i+1, o+1} = RM{i + Rr*o + 1};
    end
  end
  % Clearing.
  common(1:X*Y) = single(0);
  for i = 1:N
    canvases{i}(1:X*Y) = single(0);
  end
  % Initial pooling.
  s.xStart = L + h + 2; s.yStart = L + h + 2;
  s.xEnd = X - L - h - 1; s.yEnd = Y - L - h - 1;
  s.totals = cell(1, O); s.pooled = cell(N, O); s.winners = cell(N, O);
  for o = 1:O
    s.totals{o} = zeros(X, Y, 'single');
    for i = 1:N
      s.pooled{i, o} = zeros(X, Y, 'single');
      s.winners{i, o} = zeros(X, Y);
    end
  end
  if fast
    [xs, ys] = ndgrid(s.xStart:s.xEnd, s.yStart:s.yEnd);
    k = (xs(:) - 1) + X * (ys(:) - 1) + 1;
    for o = 0:O-1
      for i = 1:N
        [v, w] = search_positions(t, grid, i, o, xs(:), ys(:), X, Y);
        s.pooled{i, o+1}(k) = v;
        s.winners{i, o+1}(k) = w;
        s.totals{o+1}(k) = s.totals{o+1}(k) + v;
      end
    end
  else
    for x = s.xStart:s.xEnd
      for y = s.yStart:s.yEnd
        k = (x - 1) + X * (y - 1) + 1;
        for o = 0:O-1
          s.totals{o+1}(k) = single(0);
          for i = 1:N
            [v, w] = ref_local_max_search(t, grid, i, o, x, y, X, Y);
            s.pooled{i, o+1}(k) = v;
            s.winners{i, o+1}(k) = w;
            s.totals{o+1}(k) = s.totals{o+1}(k) + v;
          end
        end
      end
    end
  end
  % Passes.
  for kk = 1:K
    if fast
      [best, bo, bx, by] = select_vectorised(s, O, X);
    else
      best = single(-1e10); bo = 0; bx = s.xStart; by = s.yStart;
      for x = s.xStart:s.xEnd
        for y = s.yStart:s.yEnd
          for o = 0:O-1
            v = s.totals{o+1}((x - 1) + X * (y - 1) + 1);
            if v > best
              best = v; bo = o; bx = x; by = y;
            end
          end
        end
      end
    end
    eo(kk) = bo; ex(kk) = bx; ey(kk) = by;
    mean_value = best / single(N);
    [ew(kk), eoff(kk)] = calibrate(mean_value, T, cw, ck, co);
    common = ref_draw_stamp(common, X, Y, stamps, h, bo, bx, by, real_sqrt(mean_value));
    k = (bx - 1) + X * (by - 1) + 1;
    for i = 1:N
      u = s.pooled{i, bo+1}(k);
      w = s.winners{i, bo+1}(k);
      o2 = t.orient(bo+1, w+1);
      x2 = bx + t.dx(bo+1, w+1);
      y2 = by + t.dy(bo+1, w+1);
      if u > 0
        canvases{i} = ref_draw_stamp(canvases{i}, X, Y, stamps, h, o2, x2, y2, real_sqrt(u));
        if fast
          [grid, s] = inhibit_vectorised(grid, s, t, masks, O, L, h, X, Y, i, o2, x2, y2);
        else
          [grid, s] = inhibit_literal(grid, s, t, masks, O, L, h, X, Y, i, o2, x2, y2);
        end
      end
    end
  end
  for i = 0:N-1
    for o = 0:O-1
      RM{i + Rr*o + 1} = grid{i+1, o+1};
    end
  end
end

function r = real_sqrt(v)
  % The double square root of a widened single, NaN below zero (Octave's sqrt
  % would turn complex there).
  v = double(v);
  if v < 0
    r = NaN;
  else
    r = sqrt(v);
  end
end

function [weight, offset] = calibrate(mean_value, T, cw, ck, co)
  m = double(mean_value);
  j = T - 1;
  while j > 0 && ck(j+1) > m
    j = j - 1;
  end
  if j == T - 1
    weight = cw(T); offset = co(T);
  elseif ck(j+1) > m   % below the first key: row 0 as it stands
    weight = cw(1); offset = co(1);
  else
    f = double(single((m - ck(j+1)) / (ck(j+2) - ck(j+1))));
    weight = cw(j+1) + (cw(j+2) - cw(j+1)) * f;
    offset = co(j+1) + (co(j+2) - co(j+1)) * f;
  end
end

function [grid, s] = inhibit_literal(grid, s, t, masks, O, L, h, X, Y, i, a, x0, y0)
  side = 4*h + 1;
  for b = 0:O-1
    mask = masks{a + O*b + 1};
    for x = max(1, x0 - 2*h):min(X, x0 + 2*h)
      for y = max(1, y0 - 2*h):min(Y, y0 + 2*h)
        k = (x - 1) + X * (y - 1) + 1;
        grid{i, b+1}(k) = single(double(grid{i, b+1}(k)) * mask((x - x0 + 2*h) + side * (y - y0 + 2*h) + 1));
      end
    end
  end
  for b = 0:O-1
    for x = max(s.xStart, x0 - 2*h - L):min(s.xEnd, x0 + 2*h + L)
      for y = max(s.yStart, y0 - 2*h - L):min(s.yEnd, y0 + 2*h + L)
        k = (x - 1) + X * (y - 1) + 1;
        w = s.winners{i, b+1}(k);
        tx = x + t.dx(b+1, w+1); ty = y + t.dy(b+1, w+1); tb = t.orient(b+1, w+1);
        if tx - x0 < -2*h || tx - x0 > 2*h || ty - y0 < -2*h || ty - y0 > 2*h
          continue;
        end
        factor = masks{a + O*tb + 1}((tx - x0 + 2*h) + side * (ty - y0 + 2*h) + 1);
        if ~(factor == 0)
          continue;
        end
        old = s.pooled{i, b+1}(k);
        [v, wn] = ref_local_max_search(t, grid, i, b, x, y, X, Y);
        s.winners{i, b+1}(k) = wn;
        s.pooled{i, b+1}(k) = v;
        s.totals{b+1}(k) = s.totals{b+1}(k) + (v - old);
      end
    end
  end
end

function [best, bo, bx, by] = select_vectorised(s, O, X)
  % The first strictly largest total in the scan order x, y, o (o fastest):
  % the first occurrence of the maximum, kept with its own sign.
  xr = s.xStart:s.xEnd; yr = s.yStart:s.yEnd;
  A = zeros(O, numel(yr), numel(xr), 'single');
  for o = 1:O
    A(o, :, :) = permute(s.totals{o}(xr, yr), [3 2 1]);
  end
  m = max(A(:));
  best = single(-1e10); bo = 0; bx = s.xStart; by = s.yStart;
  if m > best
    n = find(A(:) == m, 1) - 1;
    bo = mod(n, O);
    by = yr(mod(floor(n / O), numel(yr)) + 1);
    bx = xr(floor(n / (O * numel(yr))) + 1);
    best = A(n + 1);
  end
end

function [grid, s] = inhibit_vectorised(grid, s, t, masks, O, L, h, X, Y, i, a, x0, y0)
  side = 4*h + 1;
  [xs, ys] = ndgrid(max(1, x0 - 2*h):min(X, x0 + 2*h), max(1, y0 - 2*h):min(Y, y0 + 2*h));
  k = (xs(:) - 1) + X * (ys(:) - 1) + 1;
  mk = (xs(:) - x0 + 2*h) + side * (ys(:) - y0 + 2*h) + 1;
  for b = 0:O-1
    mask = masks{a + O*b + 1};
    grid{i, b+1}(k) = single(double(grid{i, b+1}(k)) .* mask(mk));
  end
  [xs, ys] = ndgrid(max(s.xStart, x0 - 2*h - L):min(s.xEnd, x0 + 2*h + L), ...
                    max(s.yStart, y0 - 2*h - L):min(s.yEnd, y0 + 2*h + L));
  xs = xs(:); ys = ys(:);
  k = (xs - 1) + X * (ys - 1) + 1;
  for b = 0:O-1
    w = s.winners{i, b+1}(k);
    tx = xs + reshape(t.dx(b+1, w+1), [], 1);
    ty = ys + reshape(t.dy(b+1, w+1), [], 1);
    tb = reshape(t.orient(b+1, w+1), [], 1);
    near = ~(tx - x0 < -2*h | tx - x0 > 2*h | ty - y0 < -2*h | ty - y0 > 2*h);
    removed = false(size(k));
    for c = unique(tb(near))'
      these = near & tb == c;
      mask = masks{a + O*c + 1};
      removed(these) = mask((tx(these) - x0 + 2*h) + side * (ty(these) - y0 + 2*h) + 1) == 0;
    end
    r = k(removed);
    if isempty(r)
      continue;
    end
    old = s.pooled{i, b+1}(r);
    [v, wn] = search_positions(t, grid, i, b, xs(removed), ys(removed), X, Y);
    s.winners{i, b+1}(r) = wn;
    s.pooled{i, b+1}(r) = v;
    s.totals{b+1}(r) = s.totals{b+1}(r) + (v - old);
  end
end

function [best, winner] = search_positions(t, grid, i, o, xs, ys, X, Y)
  % The local maximum search at many positions at once: entries in table
  % order, a strict comparison per position, moves that leave the map skipped.
  best = repmat(single(-1e10), size(xs));
  winner = zeros(size(xs));
  for e = 1:size(t.dx, 2)
    tx = xs + t.dx(o+1, e); ty = ys + t.dy(o+1, e);
    inside = tx >= 1 & tx <= X & ty >= 1 & ty <= Y;
    v = nan(size(xs), 'single');   % NaN never wins: stands for a skipped move
    m = grid{i, t.orient(o+1, e) + 1};
    v(inside) = m(tx(inside) + X * (ty(inside) - 1));
    take = v > best;
    best(take) = v(take);
    winner(take) = e - 1;
  end
end
