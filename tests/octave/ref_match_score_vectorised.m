function [m, best, bx, by] = ref_match_score_vectorised(Xi, Yi, N, i, orient, dx, dy, w, c, P, m, f)
%REF_MATCH_SCORE_VECTORISED  Reference of match_score for one image i (of N)
%   whose region is not empty, the whole region at a time: per element and per
%   position the same operations as the literal reference, in the same order.
%   The peak is the first position, in scan order (x outer, y inner), holding
%   the largest score above -1e10, which is what a strict scan keeps.
  [xs, xe] = ref_match_score_region(Xi, f);
  [ys, ye] = ref_match_score_region(Yi, f);
  [xg, yg] = ndgrid(xs:xe, ys:ye);
  at = xg + Xi * (yg - 1);
  score = zeros(size(at), 'single');
  for k = 1:numel(orient)
    o = floor(orient(k) + 0.5);
    u = xg + floor(dx(k) + 0.5);
    v = yg + floor(dy(k) + 0.5);
    inside = u >= 1 & u <= Xi & v >= 1 & v <= Yi;
    pm = P{i + N * o};
    s = double(score);
    value = s - c(k);
    p = double(pm(u(inside) + Xi * (v(inside) - 1)));
    value(inside) = ((p * w(k)) - c(k)) + s(inside);
    score = single(value);
  end
  m(at) = score;
  scan = score.';           % rows y, columns x: linear order is the scan order
  scan = scan(:);
  above = scan > single(-1e10);
  best = single(-1e10); bx = 0; by = 0;
  if any(above)
    top = max(scan(above));
    first = find(above & scan == top, 1);
    best = scan(first);
    [yi, xi] = ind2sub([ye - ys + 1, xe - xs + 1], first);
    bx = xs + xi - 1; by = ys + yi - 1;
  end
end
