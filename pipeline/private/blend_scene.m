function [scene, boxes] = blend_scene(photo, faces, count, side, longSide)
%BLEND_SCENE  A photograph with examples blended in at random sizes and angles.
%   [SCENE, BOXES] = BLEND_SCENE(PHOTO, FACES, COUNT, SIDE, LONGSIDE) takes
%   a grey double PHOTO, resamples it so that its larger side is LONGSIDE
%   (480 by default), and blends in COUNT examples drawn from the cell FACES
%   (grey doubles of one size), each at a random height from 0.6 to 1.6 of
%   SIDE (the width in the example's proportion) and a random angle within
%   +-20 degrees, with a border that fades out
%   over its outer sixth; the examples do not overlap, and each takes the
%   photograph's local brightness and contrast. BOXES holds each example's
%   unturned box [x y width height] (x the column, y the row of the
%   top-left corner). The places, sizes and angles come from rand and randi
%   (seed them for a repeatable scene).
%
%   See also TEMPLATE_LEARN, BOX_OVERLAP.
  if nargin < 5
    longSide = 480;
  end
  photo = double(photo);
  f = longSide / max(size(photo));
  target = max(1, round(size(photo) * f));
  scene = full(resample_matrix(target(1), size(photo, 1), 0, target(1)) * photo * ...
               resample_matrix(target(2), size(photo, 2), 0, target(2)).');
  [R, C] = size(scene);
  boxes = zeros(0, 4);
  tries = 0;
  while size(boxes, 1) < count && tries < 500
    tries = tries + 1;
    size_k = side * (0.6 + rand());
    width = size_k * size(faces{1}, 2) / size(faces{1}, 1);
    angle = (rand() * 2 - 1) * 20 * pi / 180;
    % Half the turned box's extent along the rows and the columns.
    halfR = (size_k * abs(cos(angle)) + width * abs(sin(angle))) / 2;
    halfC = (size_k * abs(sin(angle)) + width * abs(cos(angle))) / 2;
    cr = halfR + rand() * (R - 2 * halfR);
    cc = halfC + rand() * (C - 2 * halfC);
    box = [cc - width / 2, cr - size_k / 2, width, size_k];
    if R < 2 * halfR || C < 2 * halfC || any(box_overlap(box, boxes) > 0)
      continue;
    end
    face = faces{randi(numel(faces))};
    [n, nc] = size(face);
    % Each scene pixel near the centre looks up the face's pixel: turned back
    % by ANGLE about the centre, in face pixels.
    rows = max(1, floor(cr - halfR)):min(R, ceil(cr + halfR));
    cols = max(1, floor(cc - halfC)):min(C, ceil(cc + halfC));
    [pr, pc] = ndgrid(rows - cr, cols - cc);
    u = (cos(angle) * pr + sin(angle) * pc) / size_k;           % in -1/2 .. 1/2 inside the face
    v = (-sin(angle) * pr + cos(angle) * pc) / width;
    value = interp2(face, (v + 0.5) * nc + 0.5, (u + 0.5) * n + 0.5, 'linear', 0);
    ramp = @(w) min(1, max(0, (0.5 - abs(w)) * 6));            % fades over the outer sixth
    alpha = (0.5 - 0.5 * cos(pi * ramp(u))) .* (0.5 - 0.5 * cos(pi * ramp(v)));
    patch = scene(rows, cols);
    inside = alpha > 0;
    % The face takes the scene's local brightness and contrast.
    value = (value - mean(face(:))) / max(std(face(:)), eps) * max(std(patch(:)), 0.1) + mean(patch(:));
    scene(rows, cols) = alpha .* value + (1 - alpha) .* patch;
    boxes(end + 1, :) = box; %#ok<AGROW>
    if ~any(inside(:))
      boxes(end, :) = [];
    end
  end
  scene = min(1, max(0, scene));
end
