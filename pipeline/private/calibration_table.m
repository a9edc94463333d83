function table = calibration_table(bins, binWidth, lambdas)
%CALIBRATION_TABLE  Weight, key and offset columns for JOINT_PURSUIT.
%   TABLE = CALIBRATION_TABLE(BINS, BINWIDTH, LAMBDAS) turns a background
%   density q(r) (BINS(b) on [(b-1) w, b w), w = BINWIDTH, as
%   BACKGROUND_HISTOGRAM gives it) into the calibration table that
%   JOINT_PURSUIT interpolates. For each weight lambda of LAMBDAS (a
%   vector of non-negative values, default 0:0.02:6):
%     key(lambda)    = the mean of r under the density exp(lambda r) q(r) / Z
%     offset(lambda) = log Z(lambda), Z(lambda) = integral of exp(lambda r) q(r)
%   with r at each bin's centre. lambda r - offset is then the log ratio of
%   the tilted density to q at a response r: the score that MATCH_SCORE
%   sums over a template's elements.
%
%   The table starts with one extra row (weight 0, key 0, offset 0): the
%   responses are never negative, so every mean an element can have is at
%   or above the first key, as JOINT_PURSUIT requires; an element whose
%   mean lies below the background's mean gets a weight between 0 and the
%   first lambda's. The keys never decrease (they are made monotone against
%   rounding where the tilted mean reaches the last bin).
%
%   TABLE is a struct with column vectors weight, key and offset and the
%   count T of rows.
%
%   See also BACKGROUND_HISTOGRAM, JOINT_PURSUIT.
  if nargin < 3
    lambdas = 0:0.02:6;
  end
  bins = bins(:);
  lambdas = lambdas(:);
  if any(lambdas < 0) || any(diff(lambdas) <= 0)
    error('calibration_table:badLambdas', 'calibration_table: LAMBDAS must be non-negative and increasing');
  end
  if ~(all(isfinite(bins)) && all(bins >= 0) && any(bins > 0))
    error('calibration_table:badHistogram', 'calibration_table: BINS must be a finite, non-negative, non-zero density');
  end
  r = ((1:numel(bins))' - 0.5) * binWidth;        % bin centres
  p = bins * binWidth;                             % probability of each bin
  p = p / sum(p);
  % log Z = log sum_b exp(lambda r_b) p_b, taken stably: subtract the largest
  % exponent before exp.
  exponent = lambdas * r' + repmat(log(p)', numel(lambdas), 1);   % T x B
  top = max(exponent, [], 2);
  w = exp(exponent - repmat(top, 1, numel(r)));
  total = sum(w, 2);
  offset = top + log(total);
  key = (w * r) ./ total;
  key = cummax_column(key);
  table.weight = [0; lambdas];
  table.key = [0; key];
  table.offset = [0; offset];
  table.T = numel(table.key);
end

function v = cummax_column(v)
  for k = 2:numel(v)
    if v(k) < v(k - 1)
      v(k) = v(k - 1);
    end
  end
end
