function auc = roc_auc(positive, negative)
%ROC_AUC  Area under the ROC curve of scores of positives against negatives.
%   AUC = ROC_AUC(POS, NEG) is the probability that a random positive
%   scores above a random negative, ties counting one half (the
%   Mann-Whitney statistic): 1 separates perfectly, 0.5 is chance.
  positive = double(positive(:));
  negative = double(negative(:));
  if isempty(positive) || isempty(negative)
    error('roc_auc:empty', 'roc_auc: both score sets must be non-empty');
  end
  above = bsxfun(@gt, positive, negative');
  ties = bsxfun(@eq, positive, negative');
  auc = (sum(above(:)) + 0.5 * sum(ties(:))) / (numel(positive) * numel(negative));
end
