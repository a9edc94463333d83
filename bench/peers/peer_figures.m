function f = peer_figures(dets, truth, threshold)
%PEER_FIGURES  A detector's figures on a set of images with true boxes.
%   F = PEER_FIGURES(DETS, TRUTH, THRESHOLD): DETS and TRUTH are cells, one
%   per image, of detections (rows [x y width height ... score], the score
%   last) and true boxes (rows [x y width height]); THRESHOLD is the
%   detector's default (detections scoring above it are what a call with
%   the defaults returns). Detections are matched to the true boxes as
%   MATCH_DETECTIONS does (IoU >= 0.5, best first, each box once). F holds
%     images, objects   counts
%     ap                area under the precision-recall curve of all the
%                       detections ranked over the whole set, precision
%                       taken as the best at that recall or beyond, ties in
%                       score one point (as the main job computes it)
%     precision, recall, hits, detections, mostDetections
%                       at the default threshold (hits: true boxes found;
%                       detections: all of them, per image; mostDetections:
%                       the most in one image)
%     recallAt1FA       the recall of the lowest cut that gives at most one
%                       false alarm per image on average over the set
%   Sets without objects give NaN for the figures that need them.
  [score, hit, total] = match_detections(dets, truth);
  n = numel(dets);
  above = score > threshold;
  f.images = n;
  f.objects = total;
  f.detections = sum(above) / max(1, n);
  f.mostDetections = max([0, cellfun(@(d) count_above(d, threshold), dets)]);
  f.hits = sum(hit(above));
  f.precision = sum(hit(above)) / sum(above);
  if ~any(above)
    f.precision = NaN;
  end
  f.recall = sum(hit(above)) / total;
  f.ap = NaN;
  f.recallAt1FA = NaN;
  if total == 0
    f.recall = NaN;
    f.precision = NaN;
    return;
  end
  [s, order] = sort(-score);
  h = hit(order);
  tp = cumsum(h);
  fp = cumsum(~h);
  p = tp ./ (1:numel(h))';
  r = tp / total;
  [~, last] = unique(s, 'last');                % a cut falls between unequal scores only
  pl = flipud(cummax(flipud(p(last))));
  f.ap = sum(diff([0; r(last)]) .* pl);
  ok = last(fp(last) <= n);
  f.recallAt1FA = 0;
  if ~isempty(ok)
    f.recallAt1FA = max(r(ok));
  end
end

function c = count_above(d, threshold)
  c = 0;
  if ~isempty(d)
    c = sum(d(:, end) > threshold);
  end
end
