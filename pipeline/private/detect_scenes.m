function [dets, features] = detect_scenes(model, images, varargin)
%DETECT_SCENES  TEMPLATE_DETECT of many images with one model and the same options, their levels batched.
%   [DETS, FEATURES] = DETECT_SCENES(MODEL, IMAGES, 'name', value, ...)
%   gives, for each image of the cell IMAGES, what
%   [DETS{k}, ~, FEATURES{k}] = TEMPLATE_DETECT(MODEL, IMAGES{k}, ...)
%   gives, the same bits, with TEMPLATE_DETECT's checks of the model, of
%   each image's class and shape, and of the options (the scenes are
%   small: their pixel count is not checked). The levels of all the
%   images go to the plug-in SCORE_LEVELS in batches of up to 2^26 filter
%   map values (SEARCH_SCENES), rather than a few levels of one image a
%   call: the many small scenes that TEMPLATE_LEARN searches fill the
%   threads that each scene's few levels cannot.
%
%   See also TEMPLATE_DETECT, SEARCH_SCENES, BATCHED_LEVEL_MAPS.
  caller = 'template_detect';
  template_check_model(model, caller);
  scales = cell(1, numel(images));
  for k = 1:numel(images)
    images{k} = gray_image(images{k}, caller, sprintf('IMAGE %d', k));
  end
  [search, opts] = detect_search(model, caller, varargin);
  for k = 1:numel(images)
    scales{k} = detect_scales(model, opts.scales, size(images{k}));
  end
  search.batchValues = scene_batch_values();
  [dets, features] = search_scenes(model, search, opts, images, scales);
end

function n = scene_batch_values()
  % 2^26 single values (256 MB) of filter maps a call: the 14 scenes of a
  % learning round in five calls, in memory bounded by the batch (larger
  % batches were no quicker).
  n = 2 ^ 26;
end
