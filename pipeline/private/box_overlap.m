function iou = box_overlap(A, B)
%BOX_OVERLAP  Intersection over union of every box of A with every box of B.
%   IOU = BOX_OVERLAP(A, B): A is M x 4 and B is N x 4, one box [x y width
%   height] per row (x the column, y the row of the top-left corner); IOU is
%   the M x N matrix of the area both boxes cover over the area either
%   covers (0 for boxes that do not meet).
  if isempty(A) || isempty(B)
    iou = zeros(size(A, 1), size(B, 1));
    return;
  end
  ax2 = A(:, 1) + A(:, 3); ay2 = A(:, 2) + A(:, 4);
  bx2 = B(:, 1) + B(:, 3); by2 = B(:, 2) + B(:, 4);
  w = max(0, min(ax2, bx2') - max(A(:, 1), B(:, 1)'));
  h = max(0, min(ay2, by2') - max(A(:, 2), B(:, 2)'));
  inter = w .* h;
  union = A(:, 3) .* A(:, 4) + (B(:, 3) .* B(:, 4))' - inter;
  iou = inter ./ max(union, realmin);
end
