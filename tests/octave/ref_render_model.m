function C = ref_render_model(N, X, Y, O, L, S, h, R, T, K, orient, ex, ey, C, a, dispX, dispY)
%REF_RENDER_MODEL  Slow literal reference of render_model: same arguments
%   (R an N x O grid), returns the canvases. Clears canvas a over X*Y cells,
%   then per element: the local maximum search around the displaced position,
%   intensity sqrt(best) in double, the winning stamp drawn keeping the
%   strictly larger single value.
  t = ref_neighbour_table(O, L, S);
  a = floor(a + 0.5);
  Xa = floor(X(a) + 0.5);
  Ya = floor(Y(a) + 0.5);
  side = 2 * h + 1;
  m = C{a};
  if Xa >= 1 && Ya >= 1
    m(1:Xa * Ya) = single(0);
  end
  for k = 1:K
    o = floor(orient(k) + 0.5);
    cx = floor(ex(k) + 0.5) + floor(dispX + 0.5);
    cy = floor(ey(k) + 0.5) + floor(dispY + 0.5);
    [best, winner] = ref_local_max_search(t, R, a, o, cx, cy, Xa, Ya);
    if best < 0
      intensity = NaN;   % the square root of a negative number (Octave would go complex)
    else
      intensity = sqrt(double(best));
    end
    stamp = T{t.orient(o+1, winner+1) + 1};
    x0 = cx + t.dx(o+1, winner+1);
    y0 = cy + t.dy(o+1, winner+1);
    for x = x0 - h:x0 + h
      for y = y0 - h:y0 + h
        if x < 1 || x > Xa || y < 1 || y > Ya
          continue;
        end
        v = single(intensity * stamp((x - x0 + h) + side * (y - y0 + h) + 1));
        if v > m((x - 1) + Xa * (y - 1) + 1)
          m((x - 1) + Xa * (y - 1) + 1) = v;
        end
      end
    end
  end
  C{a} = m;
end
