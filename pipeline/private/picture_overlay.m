function rgb = picture_overlay(image, canvas, zoom, colour)
%PICTURE_OVERLAY  An image in grey with a template canvas drawn over it.
%   RGB = PICTURE_OVERLAY(IMAGE, CANVAS, ZOOM) shows IMAGE (stretched to
%   [0, 1]) in grey and blends the canvas (scaled by its largest value)
%   over it in red, both enlarged ZOOM times. PICTURE_OVERLAY(..., COLOUR)
%   uses an RGB triple instead of red.
  if nargin < 4
    colour = [1 0.1 0.1];
  end
  g = double(image);
  g = (g - min(g(:))) / max(max(g(:)) - min(g(:)), eps);
  a = double(canvas);
  if max(a(:)) > 0
    a = a / max(a(:));
  end
  a = min(max(a, 0), 1) .^ 0.7;          % faint strokes stay visible
  g = kron(g, ones(zoom));
  a = kron(a, ones(zoom));
  rgb = zeros([size(g) 3]);
  for ch = 1:3
    rgb(:, :, ch) = g .* (1 - a) + colour(ch) * a;
  end
end
