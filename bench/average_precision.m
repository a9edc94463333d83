function ap = average_precision(score, hit, total)
%AVERAGE_PRECISION  The area under the precision-recall curve of ranked detections.
%   AP = AVERAGE_PRECISION(SCORE, HIT, TOTAL) ranks the detections by
%   SCORE, best first; HIT says which found an object, TOTAL how many
%   objects there are. Detections of equal score form one point of the
%   curve, and the precision at a recall is the best at it or beyond.
  [~, rank] = sort(-score);
  tp = cumsum(hit(rank));
  p = tp ./ (1:numel(rank))';
  rc = tp / max(1, total);
  [~, last] = unique(-score(rank), 'last');
  p = flipud(cummax(flipud(p(last))));
  ap = sum(diff([0; rc(last)]) .* p);
end
