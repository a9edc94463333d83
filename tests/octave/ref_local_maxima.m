function [px, py, score, at] = ref_local_maxima(S, centre, spread, threshold)
%REF_LOCAL_MAXIMA  LOCAL_MAXIMA's plain form: the 3 x 3 maximum of the map
%   padded with -Inf, along the rows and then along the columns, on the map's
%   own shape. Outputs as LOCAL_MAXIMA's.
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
