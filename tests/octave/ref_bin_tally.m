function [maps, bins] = ref_bin_tally(N, O, R, m, X, Y, w, B, bins, s)
%REF_BIN_TALLY  Literal M reference of bin_tally: the saturated grid and the
%   bins after the call. The transform in double as
%   t = (v*-2)/s, e = exp(t), q = 2/(e+1), (q-1)*s, in that order;
%   the tally of x = m+1 .. X-m-1, y = m+1 .. Y-m-1; a value goes to bin
%   floor(v/w) (0-based), to the last when that is not below B-1 (NaN too),
%   to the first when it is negative; then every bin is divided by
%   (count * w). Returns arrays that share no data with R or BINS.
  maps = R;
  for k = 1:N * O
    if ~isempty(maps{k})
      maps{k}(1) = maps{k}(1);  % force a copy of the data
    end
    if X >= 1 && Y >= 1
      v = maps{k}(:);
      t = (v(1:X * Y) .* -2.0) ./ s;
      e = exp(t);
      q = 2.0 ./ (e + 1.0);
      maps{k}(1:X * Y) = (q - 1.0) .* s;
    end
  end
  bins(1) = bins(1);
  regions = cell(N * O, 1);
  for k = 1:N * O
    regions{k} = zeros(0, 1);
    if X - m - 1 >= m + 1 && Y - m - 1 >= m + 1
      region = reshape(maps{k}(1:X * Y), X, Y)(m + 1:X - m - 1, m + 1:Y - m - 1);
      regions{k} = region(:);
    end
  end
  values = vertcat(zeros(0, 1), regions{:});
  q = floor(values ./ w);
  q(~((B - 1) > q)) = B - 1;
  q(q < 0) = 0;
  counts = accumarray(q + 1, 1, [B 1]);
  for b = 1:B
    if counts(b) == 0
      continue;
    end
    if bins(b) == round(bins(b)) && abs(bins(b)) + counts(b) <= 2^53
      bins(b) = bins(b) + counts(b);  % whole numbers: the same as adding 1.0 each time
    else
      for c = 1:counts(b)
        bins(b) = bins(b) + 1.0;
      end
    end
  end
  count = numel(values);
  bins(1:B) = bins(1:B) ./ (double(count) * w);
end
