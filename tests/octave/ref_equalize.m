function out = ref_equalize(X, Y, M, margin, hx, hy, maps, f)
%REF_EQUALIZE  Literal M reference of equalize_f32 / equalize_f64: the maps
%   after equalization, in the class of the maps (single or double): the
%   energy table, its summed-area table, the window means of the inner
%   rectangle and their largest value G, the border filled from the nearest
%   inner mean, then every map divided by its mean floored at f * G. Every
%   sum and division is in the precision and order written below, which
%   fixes every bit; what is the same operation at every index is written as
%   an array operation, which keeps that order element by element. OUT shares
%   no data with MAPS.
  out = cell(size(maps));
  for m = 1:numel(maps)
    out{m} = maps{m};
    if ~isempty(out{m})
      out{m}(1) = out{m}(1);  % force a copy of the data
    end
  end
  if M == 0
    return;
  end
  cls = class(maps{1});
  T = @(v) cast(v, cls);

  % The energy table: the maps added in map order, in T.
  E = zeros(X, Y, cls);
  for m = 1:M
    E = E + reshape(maps{m}(1:X*Y), X, Y);
  end

  % Its summed-area table, in T, each expression left to right.
  S = zeros(X, Y, cls);
  S(1, 1) = E(1, 1);
  for x = 2:X
    S(x, 1) = E(x, 1) + S(x - 1, 1);
  end
  for y = 2:Y
    S(1, y) = E(1, y) + S(1, y - 1);
  end
  for x = 2:X
    for y = 2:Y
      S(x, y) = ((S(x - 1, y) + S(x, y - 1)) - S(x - 1, y - 1)) + E(x, y);
    end
  end

  % The inner rectangle, 0-based xs <= x < xe, ys <= y < ye: where a whole
  % window and the margin fit. Nothing changes when it is empty.
  xs = hx + margin; xe = X - hx - margin;
  ys = hy + margin; ye = Y - hy - margin;
  if xs >= xe || ys >= ye
    return;
  end

  % The window sums of the inner rectangle in T (1-based indices x + 1 of
  % the 0-based x); the three divisions into a mean in double, rounded once
  % to T.
  ix = (xs:xe - 1) + 1;
  iy = (ys:ye - 1) + 1;
  W = ((S(ix + hx, iy + hy) - S(ix - hx - 1, iy + hy)) - S(ix + hx, iy - hy - 1)) + S(ix - hx - 1, iy - hy - 1);
  inner = T(double(W) ./ double(2 * hx + 1) ./ double(2 * hy + 1) ./ double(M));
  % G: the first strict maximum in scan order (x outer, y inner), from -1e10;
  % NaN never wins. The scan order is the row-major order of INNER.
  G = T(-1e10);
  scan = reshape(inner.', [], 1);
  best = max(scan(~isnan(scan)));
  if ~isempty(best) && best > G
    G = scan(find(scan == best, 1));
  end

  % Outside the inner rectangle every index takes the mean at the nearest
  % inner index.
  cx = min(max(0:X - 1, xs), xe - 1) - xs + 1;
  cy = min(max(0:Y - 1, ys), ye - 1) - ys + 1;
  L = inner(cx, cy);

  % The floor t = f * G in double; the divisor is L where L > t (compared in
  % double), else t rounded to T; the division in T.
  t = double(G) * f;
  D = L;
  D(~(double(L) > t)) = T(t);
  for m = 1:M
    v = maps{m}(:);
    out{m}(1:X*Y) = v(1:X*Y) ./ D(:);
  end
end
