function rgb = picture_canvas(canvas, zoom, top)
%PICTURE_CANVAS  A template canvas as a picture: dark strokes on white.
%   RGB = PICTURE_CANVAS(CANVAS, ZOOM) scales the single canvas to [0, 1]
%   by its largest value, inverts it (strokes dark, empty cells white) and
%   enlarges it ZOOM times by pixel repetition; RGB is rows x cols x 3.
%   PICTURE_CANVAS(CANVAS, ZOOM, TOP) scales by TOP instead of the largest
%   value (to draw several canvases on one scale).
  c = double(canvas);
  if nargin < 3
    top = max(c(:));
  end
  if top > 0
    c = min(c / top, 1);
  end
  grey = 1 - c;
  grey = kron(grey, ones(zoom));
  rgb = repmat(grey, [1 1 3]);
end
