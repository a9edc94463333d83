function keep = suppress_overlaps(boxes, scores, overlap, limit, inside)
%SUPPRESS_OVERLAPS  Greedy non-maximum suppression of boxes by their overlap.
%   KEEP = SUPPRESS_OVERLAPS(BOXES, SCORES, OVERLAP, LIMIT) takes M boxes
%   (M x 4, [x y width height]) and their scores, and returns the indices
%   of the boxes kept, best first: the best box is kept, every box whose
%   intersection over union with a kept box exceeds OVERLAP is dropped,
%   and so on down the scores, until LIMIT boxes are kept. Equal scores
%   keep their order in BOXES. KEEP = SUPPRESS_OVERLAPS(..., INSIDE) also
%   drops every box of which more than the fraction INSIDE of its area lies
%   in a kept box (a part of a better box found at a smaller scale); the
%   default 1 drops none that way.
%
%   See also BOX_OVERLAP, TEMPLATE_DETECT.
  if nargin < 5
    inside = 1;
  end
  [~, order] = sort(-double(scores(:)));   % a stable sort: ties keep their order
  area = boxes(:, 3) .* boxes(:, 4);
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
      iou = box_overlap(boxes(i, :), boxes(order(later), :));
      shared = iou .* (area(i) + area(order(later))') ./ (1 + iou);      % the intersection's area
      hit = iou > overlap | shared > inside * area(order(later))';
      alive(later(hit)) = false;
    end
  end
end
