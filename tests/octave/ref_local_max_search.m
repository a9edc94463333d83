function [best, winner] = ref_local_max_search(t, R, i, o, x, y, X, Y)
%REF_LOCAL_MAX_SEARCH  Literal reference search: R is an N x O cell grid of
%   single maps, i the 1-based image, o the 0-based orientation, (x, y) the
%   1-based position, X x Y the extents of image i. winner is 0-based.
  best = single(-1e10);
  winner = 0;
  for e = 0:size(t.dx, 2) - 1
    xs = x + t.dx(o+1, e+1);
    ys = y + t.dy(o+1, e+1);
    if xs < 1 || xs > X || ys < 1 || ys > Y
      continue;
    end
    m = R{i, t.orient(o+1, e+1) + 1};
    v = m((xs - 1) + X * (ys - 1) + 1);
    if v > best
      best = v;
      winner = e;
    end
  end
end
