function [search, opts] = detect_search(model, caller, args)
%DETECT_SEARCH  TEMPLATE_DETECT's options checked, and what every level's scoring shares.
%   [SEARCH, OPTS] = DETECT_SEARCH(MODEL, CALLER, ARGS) checks the
%   name-value pairs ARGS against DETECT_OPTIONS (errors CALLER:<reason>),
%   fills in the default threshold, and gives the options OPTS and SEARCH,
%   what LEVEL_SCORES takes for every level: the model's filter bank, the
%   elements turned to each of OPTS.rotations, the score mode and how the
%   windows are scored, the threshold and the tile size. MODEL has passed
%   TEMPLATE_CHECK_MODEL.
%
%   See also TEMPLATE_DETECT, SEARCH_SCENES, LEVEL_SCORES.
  opts = checked_options(caller, detect_options(), args);
  if isempty(opts.rotations)
    error([caller ':badOption'], '%s: option ''rotations'' must hold at least one angle', caller);
  end
  if any(abs(opts.rotations) > 2 * pi)
    error([caller ':badOption'], ['%s: option ''rotations'' takes angles in radians, within +-2 pi ' ...
          '(got %s); degrees d are d * pi / 180'], caller, mat2str(opts.rotations(:)', 4));
  end
  mode = score_mode(model, opts);
  if isempty(opts.threshold)
    opts.threshold = default_threshold(model, mode);
  elseif ~(isnumeric(opts.threshold) && isreal(opts.threshold) && isscalar(opts.threshold) && ~isnan(opts.threshold))
    error([caller ':badOption'], '%s: option ''threshold'' must be a real number', caller);
  end
  search.bank = model_bank(model);
  search.turned = cell(numel(opts.rotations), 3);
  for a = 1:numel(opts.rotations)
    [search.turned{a, :}] = turn_elements(model, opts.rotations(a));
  end
  search.mode = mode;
  hasPicture = isfield(model, 'appearance');
  search.correlate = hasPicture && (strcmp(mode, 'calibrated') || (strcmp(mode, 'standardised') && opts.appearance > 0));
  search.appearance = 0;
  if strcmp(mode, 'standardised') && hasPicture
    search.appearance = opts.appearance;
  end
  search.threshold = opts.threshold;
  search.tileSize = opts.tileSize;
end

function mode = score_mode(model, opts)
  % Which score the windows get: the calibrated one of the model, the one
  % standardised per score map, or (a model learned without a
  % calibration) the template's own.
  if opts.normalize
    mode = 'standardised';
  elseif isfield(model, 'scoring')
    mode = 'calibrated';
  else
    mode = 'template';
  end
end

function threshold = default_threshold(model, mode)
  switch mode
    case 'calibrated'
      threshold = model.threshold;
    case 'template'
      threshold = model.scoreThreshold;
    otherwise
      threshold = 4;                        % standard deviations above the map's mean
  end
end

function bank = model_bank(model)
  % The filter kernels the model was learned with (the overlap masks,
  % needed only for learning, are not made). Kept between calls.
  persistent cached key;
  want = [model.O, model.h, model.filterAspect, model.filterScales(:)'];
  if isempty(cached) || ~isequal(key, want)
    b = filter_bank(model.O, model.h, 'scales', model.filterScales, 'aspect', model.filterAspect, ...
                       'threshold', model.overlapThreshold);
    cached = struct('O', b.O, 'h', b.h, 'kernels', {b.kernels}, 'stamps', {b.stamps});
    key = want;
  end
  bank = cached;
end
