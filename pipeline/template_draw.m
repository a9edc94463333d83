function picture = template_draw(model, image, dets)
%TEMPLATE_DRAW  A picture of detections: boxes and the template fitted to each.
%   PICTURE = TEMPLATE_DRAW(MODEL, IMAGE, DETS) returns an RGB double image
%   in [0, 1] of the size of IMAGE (grey or RGB, any class TEMPLATE_DETECT
%   takes, scaled as TEMPLATE_LEARN and TEMPLATE_DETECT scale it: uint8 by
%   255, uint16 by 65535, floating point taken as it is and, in the
%   picture, clipped to [0, 1]; divide a double image in 0..255 by 255
%   first), ready for imwrite, showing IMAGE with each detection of DETS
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
%   an M x 7 real matrix, a value that is NaN or infinite, or a scale that
%   is not positive; the message names the row).
%
%   See also TEMPLATE_DETECT, RENDER_MODEL.
  caller = 'template_draw';
  template_check_model(model, caller);
  grey = gray_image(image, caller, 'IMAGE');
  check_detections(dets);
  if size(image, 3) == 3
    picture = template_colour(image);
  else
    picture = repmat(min(1, max(0, grey)), [1 1 3]);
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
    level = level_maps(model, bank, grey, d(6));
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

function check_detections(dets)
  if ~(isnumeric(dets) && isreal(dets) && ismatrix(dets) && (size(dets, 2) == 7 || isempty(dets)))
    error('template_draw:badDetections', 'template_draw: DETS must be an M x 7 real matrix [x y width height angle scale score], not %s %s', ...
          mat2str(size(dets)), class(dets));
  end
  [row, column] = find(~isfinite(dets), 1);
  if ~isempty(row)
    error('template_draw:badDetections', 'template_draw: DETS(%d, %d) is %g; every value must be finite', row, column, dets(row, column));
  end
  row = find(dets(:, 6) <= 0, 1);
  if ~isempty(row)
    error('template_draw:badDetections', 'template_draw: DETS(%d, 6), the scale, is %g; a scale must be positive', row, dets(row, 6));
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

%!shared model, scene, dets
%! [model, scene] = template_example();
%! dets = template_detect(model, scene, 'threshold', -Inf, 'maxDetections', 2);
%!test
%! picture = template_draw(model, scene, dets);
%! assert(size(picture), [96 96 3]);
%! assert(all(picture(:) >= 0 & picture(:) <= 1));
%! outside = true(96, 96);
%! outside(32:65, 32:65) = false;
%! outside(floor(dets(2, 2)):ceil(dets(2, 2) + dets(2, 4)), floor(dets(2, 1)):ceil(dets(2, 1) + dets(2, 3))) = false;
%! assert(picture(repmat(outside, [1 1 3])), repmat(scene(outside), 3, 1), 1e-12);
%!test
%! % Scaled by class as template_detect scales it: uint8 by 255, and a
%! % double image above 1 clipped, in a grey picture as in an RGB one.
%! assert(template_draw(model, uint8(round(scene * 255)), dets), template_draw(model, round(scene * 255) / 255, dets), 1e-12);
%! bright = template_draw(model, scene * 255, zeros(0, 7));
%! assert(bright, repmat(min(1, scene * 255), [1 1 3]));
%! assert(template_draw(model, repmat(scene * 255, [1 1 3]), dets), template_draw(model, scene * 255, dets), 1e-4);
%!error <DETS\(2, 6\), the scale, is 0> template_draw(model, scene, [dets(1, :); dets(2, 1:5), 0, 1])
%!error <scale, is -1> template_draw(model, scene, [dets(1, 1:5), -1, 1])
%!error <DETS\(2, 3\) is NaN> template_draw(model, scene, [dets(1, :); 1 1 NaN 32 0 1 1])
%!error <DETS\(1, 7\) is Inf> template_draw(model, scene, [1 1 32 32 0 1 Inf])
%!error <M x 7 real matrix.*\[1 6\]> template_draw(model, scene, zeros(1, 6))
%!error <badModel|MODEL> template_draw(struct(), scene, dets)
