function scales = detect_scales(model, wanted, imageSize)
%DETECT_SCALES  The pyramid's scales at which the model fits in an image.
%   SCALES = DETECT_SCALES(MODEL, WANTED, IMAGESIZE) is the row of the
%   scales WANTED (TEMPLATE_DETECT's option 'scales'; [] for the default
%   ones) in increasing order at which an image of IMAGESIZE [rows cols],
%   resampled by 1/scale, holds the template's box. The default covers
%   objects from half the examples' size to four times it in steps of
%   2^(1/4) on a grid through 1, as multiples of the working size, never
%   below a third of it, where the image would be enlarged more than 3
%   times (the cost grows with the square of the enlargement).
%
%   See also TEMPLATE_DETECT, SEARCH_SCENES.
  scales = wanted;
  if isempty(scales)
    scales = default_scales(model);
  end
  scales = sort(scales(:)');
  r = imageSize(1);
  c = imageSize(2);
  fits = arrayfun(@(s) round(r / s) >= model.size(1) && round(c / s) >= model.size(2), scales);
  scales = scales(fits);
end

function scales = default_scales(model)
  example = model.size;
  if isfield(model, 'exampleSize')
    example = model.exampleSize;
  end
  ratio = min(example(:)' ./ model.size(:)');
  low = max(0.5 * ratio, 1 / 3);
  high = max(4 * ratio, low);
  steps = ceil(4 * log2(low) - 1e-9):ceil(4 * log2(high) - 1e-9);
  scales = 2 .^ (steps / 4);
end
