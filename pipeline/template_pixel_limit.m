function limit = template_pixel_limit()
%TEMPLATE_PIXEL_LIMIT  The most pixels a photograph may have for TEMPLATE_DETECT.
%   LIMIT = TEMPLATE_PIXEL_LIMIT() is 2^28 (about 268 megapixels, 16384 x
%   16384). TEMPLATE_DETECT works on tiles, whose memory does not grow
%   with the photograph, but it holds the photograph itself as grey
%   doubles, 8 bytes a pixel (2 GiB at the limit), and makes that copy
%   from an RGB photograph through three doubles a pixel more (8 GiB at
%   the limit); past it the photograph alone would take more memory than
%   the detection's own work, and the pyramid's largest level (the
%   photograph enlarged up to 3 times) more than 2^31 positions.
%
%   See also TEMPLATE_DETECT.
  limit = 2 ^ 28;
end
