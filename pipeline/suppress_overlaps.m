function keep = suppress_overlaps(boxes, scores, overlap, limit)
%SUPPRESS_OVERLAPS  Greedy non-maximum suppression of boxes by their overlap.
%   KEEP = SUPPRESS_OVERLAPS(BOXES, SCORES, OVERLAP, LIMIT) takes M boxes
%   (M x 4, [x y width height]) and their scores, and returns the indices
%   of the boxes kept, best first: the best box is kept, every box whose
%   intersection over union with a kept box exceeds OVERLAP is dropped,
%   and so on down the scores, until LIMIT boxes are kept. Equal scores
%   keep their order in BOXES.
%
%   See also BOX_OVERLAP, TEMPLATE_DETECT.
  [~, order] = sort(-double(scores(:)));   % a stable sort: ties keep their order
  keep = zeros(0, 1);
  alive = true(numel(order), 1);
  for k = 1:numel(order)
    if numel(keep) >= limit
      break;
    end
    if ~alive(k)
      continue;
    end
    i = order(k);
    keep(end + 1, 1) = i; %#ok<AGROW>
    later = k + 1:numel(order);
    later = later(alive(later));
    if ~isempty(later)
      hit = box_overlap(boxes(i, :), boxes(order(later), :)) > overlap;
      alive(later(hit)) = false;
    end
  end
end
