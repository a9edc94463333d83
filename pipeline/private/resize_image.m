function out = resize_image(img, rows, cols)
%RESIZE_IMAGE  Resample an image to ROWS x COLS by bilinear interpolation.
%   OUT = RESIZE_IMAGE(IMG, ROWS, COLS): the corner pixel centres of IMG
%   and OUT coincide, and the samples in between are spread evenly.
  [r, c] = size(img);
  xi = linspace(1, c, cols);
  yi = linspace(1, r, rows);
  [XI, YI] = meshgrid(xi, yi);
  out = interp2(double(img), XI, YI, 'linear');
end
