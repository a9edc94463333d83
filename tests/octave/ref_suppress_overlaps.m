function keep = ref_suppress_overlaps(boxes, scores, overlap, limit, inside)
%REF_SUPPRESS_OVERLAPS  Plain M reference of suppress_overlaps: one step per box.
%   Walks the boxes best first (a stable sort of the scores, ties in the
%   order of BOXES); a box still alive is kept, and every later box still
%   alive whose intersection over union with it exceeds OVERLAP, or of
%   whose area more than the fraction INSIDE lies in it, dies; the walk
%   stops when LIMIT boxes are kept. The overlaps come from BOX_OVERLAP.
  [~, order] = sort(-double(scores(:)));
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
      shared = iou .* (area(i) + area(order(later))') ./ (1 + iou);
      alive(later(iou > overlap | shared > inside * area(order(later))')) = false;
    end
  end
end
