function w = logistic_fit(features, labels, ridge, prior)
%LOGISTIC_FIT  Weights of a logistic regression, the two classes weighted equally.
%   W = LOGISTIC_FIT(FEATURES, LABELS) fits log-odds W(1:D) * f' + W(D+1)
%   to the N x D matrix FEATURES and the N logical LABELS by Newton's
%   method, each class weighted by one over its count (so that a few
%   positives among many negatives count as much as they), with a small
%   ridge penalty (RIDGE, default 1e-3) on the weights of the features
%   scaled to unit spread. W is a 1 x (D + 1) row in the features' own
%   units.
%
%   W = LOGISTIC_FIT(FEATURES, LABELS, RIDGE, PRIOR) draws the weights
%   towards PRIOR (1 x D, in the features' own units) instead of towards
%   0: the penalty is RIDGE / 2 times the squared distance from PRIOR of
%   the weights of the scaled features.
%
%   See also TEMPLATE_LEARN.
  if nargin < 3
    ridge = 1e-3;
  end
  labels = logical(labels(:));
  [N, D] = size(features);
  centre = mean(features, 1);
  scale = std(features, 0, 1);
  scale(~(scale > 0)) = 1;
  Z = [(features - repmat(centre, N, 1)) ./ repmat(scale, N, 1), ones(N, 1)];
  c = zeros(N, 1);
  c(labels) = 0.5 / max(1, sum(labels));
  c(~labels) = 0.5 / max(1, sum(~labels));
  P = diag([ridge * ones(1, D), 0]);
  target = zeros(D + 1, 1);
  if nargin >= 4
    target(1:D) = prior(:) .* scale(:);
  end
  beta = target;
  for iteration = 1:50
    p = 1 ./ (1 + exp(-Z * beta));
    gradient = Z' * (c .* (double(labels) - p)) - P * (beta - target);
    H = Z' * (Z .* repmat(c .* p .* (1 - p), 1, D + 1)) + P + 1e-12 * eye(D + 1);
    step = H \ gradient;
    beta = beta + step;
    if max(abs(step)) < 1e-9
      break;
    end
  end
  w = [beta(1:D)' ./ scale, beta(D + 1) - sum(beta(1:D)' .* centre ./ scale)];
end
