function P = ref_pool_vectorised(X, Y, O, L, S, R)
%REF_POOL_VECTORISED  Reference pooling of one image's O maps (cells of R,
%   X x Y single each), whole maps at a time: entries in table order, a strict
%   comparison per position, moves that leave the map skipped. Same result as
%   the literal search at every position, fast enough for realistic sizes.
  t = ref_neighbour_table(O, L, S);
  P = cell(1, O);
  [xs, ys] = ndgrid(1:X, 1:Y);
  for o = 0:O-1
    best = repmat(single(-1e10), X, Y);
    for e = 1:size(t.dx, 2)
      tx = xs + t.dx(o+1, e); ty = ys + t.dy(o+1, e);
      inside = tx >= 1 & tx <= X & ty >= 1 & ty <= Y;
      v = nan(X, Y, 'single');   % NaN never wins: stands for a skipped move
      m = R{t.orient(o+1, e) + 1};
      v(inside) = m(tx(inside) + X * (ty(inside) - 1));
      take = v > best;
      best(take) = v(take);
    end
    P{o+1} = best;
  end
end
