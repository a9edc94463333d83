function patch = rotate_patch(source, centreX, centreY, W, H, angle)
%ROTATE_PATCH  Cut a W x H patch turned by ANGLE out of an image.
%   PATCH = ROTATE_PATCH(SOURCE, CX, CY, W, H, ANGLE) returns the single
%   W x H patch whose centre cell (floor(W/2) + 1, floor(H/2) + 1) takes
%   SOURCE's cell (CX, CY) and whose other cells take, by nearest
%   neighbour, the source cells at their offsets from the centre rotated by
%   ANGLE (radians), as ROTATE_CROP samples them; cells that fall outside
%   SOURCE are 0.
%
%   See also ROTATE_CROP.
  source = single(source);
  [SW, SH] = size(source);
  patch = zeros(W, H, 'single');
  rotate_crop(patch, source, centreX, centreY, floor(W / 2) + 1, floor(H / 2) + 1, W, H, SW, SH, angle);
end
