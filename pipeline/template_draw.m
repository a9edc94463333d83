function picture = template_draw(model, image, dets)
%TEMPLATE_DRAW  A picture of detections: boxes and the template fitted to each.
%   PICTURE = TEMPLATE_DRAW(MODEL, IMAGE, DETS) returns an RGB double image
%   in [0, 1] of the size of IMAGE (grey or RGB, any class TEMPLATE_DETECT
%   takes), ready for imwrite, showing IMAGE with each detection of DETS
%   (rows [x y width height angle scale score] as TEMPLATE_DETECT returns
%   them) drawn in colour: its box, and the template's elements re-fitted
%   to the image there (RENDER_MODEL on the responses of the detection's
%   scale, each element drawn at the place and orientation where it found
%   its best response). The best detection (the first row) is green, the
%   others cycle through yellow, orange, magenta and cyan.
%
%   Example:
%     dets = template_detect(model, img);
%     imwrite(template_draw(model, img, dets(1:min(3, end), :)), 'found.png');
%
%   Errors (template_draw:<reason>): badModel, badImage, badDetections (not
%   an M x 7 real matrix).
%
%   See also TEMPLATE_DETECT, RENDER_MODEL.
  caller = 'template_draw';
  template_check_model(model, caller);
  grey = template_gray(image, caller, 'IMAGE');
  if ~(isnumeric(dets) && isreal(dets) && ismatrix(dets) && (size(dets, 2) == 7 || isempty(dets)) && all(isfinite(dets(:))))
    error('template_draw:badDetections', 'template_draw: DETS must be an M x 7 matrix [x y width height angle scale score], not %s', mat2str(size(dets)));
  end
  if size(image, 3) == 3
    picture = template_colour(image);
  else
    picture = repmat(grey, [1 1 3]);
  end
  [r, c] = size(grey);
  colours = [0.1 0.9 0.1; 1 0.9 0; 1 0.5 0; 1 0.2 0.9; 0 0.9 1];
  full_bank = filter_bank(model.O, model.h, 'scales', model.filterScales, 'aspect', model.filterAspect, ...
                          'threshold', model.overlapThreshold);
  bank = struct('O', model.O, 'h', model.h, 'kernels', {full_bank.kernels});
  for k = size(dets, 1):-1:1                     % the best is drawn last, on top
    d = dets(k, :);
    colour = colours(1, :);
    if k > 1
      colour = colours(2 + mod(k - 2, size(colours, 1) - 1), :);
    end
    level = template_level(model, bank, grey, d(6));
    % The reference position in the level, from the box's top-left corner.
    px = round((d(2) - 0.5) / level.sx + model.refX);
    py = round((d(1) - 0.5) / level.sy + model.refY);
    [o, dx, dy] = turn_elements(model, d(5));
    canvas = {zeros(level.m, level.n, 'single')};
    render_model(1, level.m, level.n, model.O, model.L, model.S, model.h, level.R, model.stamps, model.K, ...
                 o, dx, dy, canvas, 1, px, py);
    % Back to the image's pixels: each takes the level pixel it lies in.
    li = min(level.m, max(1, round(((1:r)' - 0.5) / level.sx + 0.5)));
    lj = min(level.n, max(1, round(((1:c) - 0.5) / level.sy + 0.5)));
    a = double(canvas{1}(li, lj));
    if max(a(:)) > 0
      a = min(1, a / max(a(:))) .^ 0.7;
    end
    a = max(a, box_outline(r, c, d(1:4), max(1, round(min(r, c) / 200))));
    for ch = 1:3
      picture(:, :, ch) = picture(:, :, ch) .* (1 - a) + colour(ch) * a;
    end
  end
end

function rgb = template_colour(image)
  switch class(image)
    case 'uint8'
      rgb = double(image) / 255;
    case 'uint16'
      rgb = double(image) / 65535;
    otherwise
      rgb = min(1, max(0, double(image)));
  end
end

function a = box_outline(r, c, box, width)
  % 1 on a frame WIDTH pixels wide just inside the box [x y width height].
  a = zeros(r, c);
  top = max(1, round(box(2) + 0.5)); bottom = min(r, round(box(2) + box(4) - 0.5));
  left = max(1, round(box(1) + 0.5)); right = min(c, round(box(1) + box(3) - 0.5));
  if top > bottom || left > right
    return;
  end
  w = width - 1;
  a(top:min(bottom, top + w), left:right) = 1;
  a(max(top, bottom - w):bottom, left:right) = 1;
  a(top:bottom, left:min(right, left + w)) = 1;
  a(top:bottom, max(left, right - w):right) = 1;
end
