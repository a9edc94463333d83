function [px, py, score, at] = local_maxima(S, centre, spread, threshold)
%LOCAL_MAXIMA  The 3 x 3 local maxima of a score map that stand above a threshold.
%   [PX, PY, SCORE, AT] = LOCAL_MAXIMA(S, CENTRE, SPREAD, THRESHOLD) finds
%   the positions of S at or above every neighbour of their 3 x 3 window
%   whose score (S - CENTRE) / SPREAD, in double, lies above THRESHOLD, in
%   the order of S's elements: their rows PX, columns PY, those scores and
%   their linear indices AT, all columns. NaN and -Inf are never maxima.
%   The window's largest value is taken in two passes, along the rows and
%   then along the columns.
  S(isnan(S)) = -Inf;
  [m, n] = size(S);
  edge = -Inf(1, n, class(S));
  M = max(S, max([S(2:end, :); edge], [edge; S(1:end - 1, :)]));
  edge = -Inf(m, 1, class(S));
  M = max(M, max([M(:, 2:end), edge], [edge, M(:, 1:end - 1)]));
  at = find(S >= M & S > -Inf);
  at = at(:);                                % a column, whatever the map's shape
  score = (double(reshape(S(at), [], 1)) - centre) / spread;
  keep = find(score > threshold);
  at = reshape(at(keep), [], 1);
  score = reshape(score(keep), [], 1);
  px = mod(at - 1, m) + 1;
  py = floor((at - 1) / m) + 1;
end
