function [S, peakScore, peakX, peakY] = ref_match_score(N, X, Y, O, K, orient, dx, dy, w, c, P, S, peakScore, peakX, peakY, f)
%REF_MATCH_SCORE  Slow literal reference of match_score: takes the same
%   arguments (P an N x O grid, cell i + N*o) and returns the written arrays.
%   Every score is widened to double, ((p * w) - c) + s is formed in double in
%   that order and rounded to single after each element. No peak: 0, 0.
  for i = 1:N
    Xi = floor(X(i) + 0.5);
    Yi = floor(Y(i) + 0.5);
    [xs, xe] = ref_match_score_region(Xi, f);
    [ys, ye] = ref_match_score_region(Yi, f);
    if xs > xe || ys > ye
      xs = 1; xe = 0; ys = 1; ye = 0;
    end
    m = S{i};
    for x = xs:xe
      for y = ys:ye
        m(x + Xi * (y - 1)) = single(0);
      end
    end
    for k = 1:K
      o = floor(orient(k) + 0.5);
      ddx = floor(dx(k) + 0.5);
      ddy = floor(dy(k) + 0.5);
      pm = P{i + N * o};
      for x = xs:xe
        for y = ys:ye
          s = double(m(x + Xi * (y - 1)));
          u = x + ddx;
          v = y + ddy;
          if u >= 1 && u <= Xi && v >= 1 && v <= Yi
            p = double(pm(u + Xi * (v - 1)));
            value = ((p * w(k)) - c(k)) + s;
          else
            value = s - c(k);
          end
          m(x + Xi * (y - 1)) = single(value);
        end
      end
    end
    S{i} = m;
    best = single(-1e10); bx = 0; by = 0;
    for x = xs:xe
      for y = ys:ye
        value = m(x + Xi * (y - 1));
        if value > best
          best = value; bx = x; by = y;
        end
      end
    end
    peakScore(i) = best;
    peakX(i) = bx;
    peakY(i) = by;
  end
end
