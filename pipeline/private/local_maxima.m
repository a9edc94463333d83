function [px, py, score, at] = local_maxima(S, centre, spread, threshold)
%LOCAL_MAXIMA  The 3 x 3 local maxima of a score map that stand above a threshold.
%   [PX, PY, SCORE, AT] = LOCAL_MAXIMA(S, CENTRE, SPREAD, THRESHOLD) finds
%   the positions of S at or above every neighbour of their 3 x 3 window
%   whose score (S - CENTRE) / SPREAD, in double, lies above THRESHOLD, in
%   the order of S's elements: their rows PX, columns PY, those scores and
%   their linear indices AT, all columns. NaN and -Inf are never maxima.
%   The window's largest value is taken in two passes, along the rows and
%   then along the columns, each on the map's elements in memory order: a
%   shift by one element there is the neighbour above or below (save at the
%   first and last rows, where it would reach into the next column, and
%   which are taken on their own), a shift by a column's length the
%   neighbour beside; no strided copy of the map is made. Where few
%   positions score above THRESHOLD (at most an eighth of them, as with a
%   detector's threshold), only those are compared with their neighbours:
%   a value at or above each of them is at or above their largest, so the
%   maxima are the same.
  [m, n] = size(S);
  v = S(:);
  if isempty(v)
    [px, py, score, at] = deal(zeros(0, 1));
    return;
  end
  if isa(centre, 'double') && isa(spread, 'double') && centre == 0 && spread == 1
    scores = double(v);                                % (x - 0) / 1 is x, bit for bit
  else
    scores = (double(v) - centre) / spread;
  end
  above = find(scores > threshold & v > -Inf);         % never NaN
  if 8 * numel(above) <= numel(v)
    at = above(at_least_neighbours(v, above, m, n));
    score = scores(at);
  else
    S(isnan(S)) = -Inf;
    [at, score] = window_maxima(S, S(:), m, n, centre, spread, threshold);
  end
  px = mod(at - 1, m) + 1;
  py = floor((at - 1) / m) + 1;
end

function ok = at_least_neighbours(v, at, m, n)
  % Whether each of the positions AT of the m x n map v (none NaN) is at
  % or above every neighbour of its 3 x 3 window inside the map, a NaN
  % neighbour counting as -Inf.
  row = mod(at - 1, m) + 1;
  col = floor((at - 1) / m) + 1;
  ok = true(size(at));
  value = v(at);
  for dc = -1:1
    for dr = -1:1
      if dr == 0 && dc == 0
        continue;
      end
      inside = row + dr >= 1 & row + dr <= m & col + dc >= 1 & col + dc <= n;
      neighbour = at + dr + m * dc;
      neighbour(~inside) = at(~inside);                % itself: never above
      ok = ok & ~(value < v(neighbour));
    end
  end
end

function [at, score] = window_maxima(S, v, m, n, centre, spread, threshold)
  % The maxima from the window's largest value over the whole map, in two
  % passes.
  low = -Inf(1, 1, class(S));
  if m > 1
    M = max(v, max([low; v(1:end - 1)], [v(2:end); low]));
    M = reshape(M, m, n);
    M(1, :) = max(S(1, :), S(2, :));
    M(m, :) = max(S(m, :), S(m - 1, :));
    M = M(:);
  else
    M = v;
  end
  beside = -Inf(m, 1, class(S));
  M = max(M, max([beside; M(1:end - m)], [M(m + 1:end); beside]));
  at = find(v >= M);
  at = at(v(at) > -Inf);
  score = (double(v(at)) - centre) / spread;
  keep = find(score > threshold);
  at = reshape(at(keep), [], 1);
  score = reshape(score(keep), [], 1);
end
