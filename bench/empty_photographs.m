function [counts, names] = empty_photographs(model, names, detectOptions)
%EMPTY_PHOTOGRAPHS  Detections at a model's defaults in photographs without the object.
%   [COUNTS, NAMES] = EMPTY_PHOTOGRAPHS(MODEL, NAMES, DETECTOPTIONS) runs
%   TEMPLATE_DETECT with DETECTOPTIONS (a cell, default {}) on each
%   photograph of DEFAULT_DATA_DIR named in NAMES, and on three made ones
%   ('blank': all zeros; 'flat square': grey 0.5 with a square one grey
%   level brighter; 'gradient': a smooth ramp with one soft bright blob),
%   and returns the number of detections in each.
  if nargin < 3, detectOptions = {}; end
  d = default_data_dir();
  [u, v] = ndgrid(1:300, 1:400);
  made = {zeros(300, 400), 0.5 + (abs(u - 150) < 30 & abs(v - 200) < 30) / 255, ...
          0.2 + 0.5 * v / 400 + 0.2 * exp(-((u - 120) .^ 2 + (v - 260) .^ 2) / (2 * 25 ^ 2))};
  names = [names(:)', {'blank', 'flat square', 'gradient'}];
  counts = zeros(1, numel(names));
  for k = 1:numel(names)
    if k > numel(names) - 3
      img = made{k - numel(names) + 3};
    else
      img = load_photo(d, names{k});
    end
    counts(k) = size(template_detect(model, img, detectOptions{:}), 1);
  end
end
