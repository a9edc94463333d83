function out = picture_tiles(tiles, columns, gap, frames)
%PICTURE_TILES  Lay RGB pictures out in a grid on a white page.
%   OUT = PICTURE_TILES(TILES, COLUMNS, GAP) places the cell array TILES of
%   rows x cols x 3 pictures (of any sizes; each cell takes the largest)
%   row by row, COLUMNS to a row, GAP white pixels apart.
%   OUT = PICTURE_TILES(..., FRAMES) also draws a frame GAP/2 wide round
%   tile k in the colour FRAMES(k, :) (an RGB row; NaN for none).
  if nargin < 3
    gap = 4;
  end
  n = numel(tiles);
  rows = ceil(n / columns);
  th = max(cellfun(@(t) size(t, 1), tiles));
  tw = max(cellfun(@(t) size(t, 2), tiles));
  out = ones(rows * (th + gap) + gap, columns * (tw + gap) + gap, 3);
  for k = 1:n
    r = floor((k - 1) / columns);
    c = mod(k - 1, columns);
    y0 = gap + r * (th + gap);
    x0 = gap + c * (tw + gap);
    t = tiles{k};
    if nargin > 3 && ~any(isnan(frames(k, :)))
      f = max(1, floor(gap / 2));
      for ch = 1:3
        out(y0 - f + 1:y0 + size(t, 1) + f, x0 - f + 1:x0 + size(t, 2) + f, ch) = frames(k, ch);
      end
    end
    out(y0 + (1:size(t, 1)), x0 + (1:size(t, 2)), :) = t;
  end
end
