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
%   Each kept box is compared with the boxes still alive only, which are
%   held best first in one shrinking list: a pyramid's thousands of
%   candidates cost a pass per kept box, not a step per candidate. The
%   overlaps are BOX_OVERLAP's, term for term.
%
%   See also BOX_OVERLAP, TEMPLATE_DETECT.
  if nargin < 5
    inside = 1;
  end
  [~, order] = sort(-double(scores(:)));   % a stable sort: ties keep their order
  keep = zeros(0, 1);
  if isempty(order)
    return;
  end
  % The alive boxes, best first, with what every comparison reads of them.
  x1 = boxes(order, 1);
  y1 = boxes(order, 2);
  x2 = x1 + boxes(order, 3);
  y2 = y1 + boxes(order, 4);
  area = boxes(order, 3) .* boxes(order, 4);
  alive = order;
  most = numel(order);
  if limit < most
    most = max(0, ceil(limit));              % a fractional limit lets one more in
  end
  kept = zeros(most, 1);
  count = 0;
  while ~isempty(alive) && ~(count >= limit)
    count = count + 1;
    kept(count) = alive(1);
    % Compared with the whole list, itself included, and dropped with the
    % boxes it covers: one compaction a kept box.
    w = max(0, min(x2(1), x2) - max(x1(1), x1));
    h = max(0, min(y2(1), y2) - max(y1(1), y1));
    inter = w .* h;
    iou = inter ./ max(area(1) + area - inter, realmin);
    shared = iou .* (area(1) + area) ./ (1 + iou);    % the intersection's area
    stay = ~(iou > overlap | shared > inside * area);
    stay(1) = false;
    alive = alive(stay);
    x1 = x1(stay); y1 = y1(stay); x2 = x2(stay); y2 = y2(stay);
    area = area(stay);
  end
  keep = kept(1:count);
end
