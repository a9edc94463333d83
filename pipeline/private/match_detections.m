function [score, hit, total] = match_detections(dets, truth)
%MATCH_DETECTIONS  Detections of several images matched to their true boxes.
%   [SCORE, HIT, TOTAL] = MATCH_DETECTIONS(DETS, TRUTH): DETS and TRUTH are
%   cells, one per image, of detections (rows [x y width height ...
%   score], the score in the last column, as TEMPLATE_DETECT gives them)
%   and true boxes (rows [x y width height]). In each image the detections,
%   best first, take the true box not yet taken with which their
%   intersection over union is largest, if it is at least 0.5. SCORE and
%   HIT are column vectors over all detections of all images (their score,
%   whether they took a box), TOTAL the number of true boxes.
%
%   See also BOX_OVERLAP, TEMPLATE_LEARN.
  score = zeros(0, 1);
  hit = false(0, 1);
  total = 0;
  for k = 1:numel(dets)
    d = dets{k};
    g = truth{k};
    total = total + size(g, 1);
    if isempty(d)
      continue;
    end
    [~, order] = sort(-d(:, end));
    d = d(order, :);
    taken = false(size(g, 1), 1);
    h = false(size(d, 1), 1);
    for i = 1:size(d, 1)
      iou = box_overlap(d(i, 1:4), g);
      iou(taken) = 0;
      [best, j] = max(iou);
      if ~isempty(best) && best >= 0.5
        taken(j) = true;
        h(i) = true;
      end
    end
    score = [score; d(:, end)]; %#ok<AGROW>
    hit = [hit; h]; %#ok<AGROW>
  end
end
