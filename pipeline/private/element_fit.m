function [weight, offset, scale] = element_fit(positives, negatives, prior, priorOffset, ridge)
%ELEMENT_FIT  Element weights of a logistic fit drawn towards the pursuit's.
%   [WEIGHT, OFFSET, SCALE] = ELEMENT_FIT(POSITIVES, NEGATIVES, PRIOR,
%   PRIOROFFSET, RIDGE) takes rows [f_1 .. f_K] of objects (POSITIVES)
%   and of background windows (NEGATIVES), each element's pooled response
%   (WINDOW_ELEMENTS), and the K weights PRIOR and offsets PRIOROFFSET of
%   the pursuit, whose template score is sum(PRIOR .* f) - sum(PRIOROFFSET).
%
%   A logistic fit (LOGISTIC_FIT, the classes weighted equally) of that
%   score first gives the scale SCALE that turns it into log-odds. A
%   second fit of f_1 .. f_K, drawn with RIDGE towards SCALE times PRIOR,
%   lets each element weigh what tells the classes apart. WEIGHT (K x 1)
%   is that fit's element weights over SCALE, in the units of PRIOR, and
%   OFFSET (K x 1) shares its constant equally among the elements: the
%   template's score sum(WEIGHT .* f) - sum(OFFSET) is the fitted
%   log-odds over SCALE. When either class is empty (SCALE NaN) or the
%   pursuit's score does not rank the positives higher (SCALE not
%   positive), WEIGHT and OFFSET are empty.
%
%   See also ELEMENT_WEIGHTS, LOGISTIC_FIT.
  K = numel(prior);
  prior = prior(:);
  weight = [];
  offset = [];
  scale = NaN;
  if isempty(positives) || isempty(negatives)
    return;
  end
  features = [positives; negatives];
  labels = [true(size(positives, 1), 1); false(size(negatives, 1), 1)];
  score = features * prior - sum(priorOffset);
  first = logistic_fit(score, labels);
  scale = first(1);
  if ~(scale > 0)
    return;
  end
  w = logistic_fit(features, labels, ridge, scale * prior');
  weight = w(1:K)' / scale;
  offset = repmat(-w(K + 1) / (scale * K), K, 1);
end
