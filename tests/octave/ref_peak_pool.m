function P = ref_peak_pool(N, X, Y, O, L, S, R, P)
%REF_PEAK_POOL  Slow literal reference of peak_pool: returns the pooled grid.
  t = ref_neighbour_table(O, L, S);
  for i = 1:N
    Xi = floor(X(i) + 0.5); Yi = floor(Y(i) + 0.5);
    if Xi < 1 || Yi < 1
      continue;
    end
    for x = 1:Xi
      for y = 1:Yi
        for o = 0:O-1
          P{i, o+1}((x - 1) + Xi * (y - 1) + 1) = ref_local_max_search(t, R, i, o, x, y, Xi, Yi);
        end
      end
    end
  end
end
