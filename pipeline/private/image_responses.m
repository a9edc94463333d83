function R = image_responses(images, bank, varargin)
%IMAGE_RESPONSES  Equalized, saturated oriented responses of N images.
%   R = IMAGE_RESPONSES(IMAGES, BANK) takes a cell array of N real images
%   (or an X x Y x N array) and returns an N x O cell grid of single maps,
%   cell {i, o} the response of image i at orientation o-1: the filter
%   pair's local energy (FILTER_ENERGY, in the maps' precision), divided
%   by the local mean energy over all orientations (EQUALIZE_F32, one call
%   per image), then passed
%   through the saturating transform (SATURATE, one call for all images).
%   Every map owns its data, so the grid can go to any plug-in that writes
%   its maps in place.
%
%   R = IMAGE_RESPONSES(..., 'name', value, ...) sets:
%     'halfWindow'     half-width of the equalization window (default 2H)
%     'margin'         border of the equalization (default 1)
%     'floorFraction'  the divisor never falls below this fraction of the
%                      largest local mean (default 0.05)
%     'saturation'     level s of the saturating transform (default 6)
%     'precision'      'single' (the default): equalize_f32 then saturate;
%                      'double': equalize_f64 and no saturation, the maps
%                      that BIN_TALLY saturates itself (see BACKGROUND_HISTOGRAM)
%
%   See also FILTER_ENERGY, EQUALIZE_F32, SATURATE, PEAK_POOL.
  opts = parse_options(response_defaults(bank), varargin{:});
  if ~iscell(images)
    images = num2cell(images, [1 2]);
  end
  images = images(:);
  N = numel(images);
  O = bank.O;
  R = cell(N, O);
  X = zeros(1, N);
  Y = zeros(1, N);
  double_maps = strcmp(opts.precision, 'double');
  for i = 1:N
    [X(i), Y(i)] = size(images{i});
    E = filter_energy(images{i}, bank, opts.precision);
    maps = cell(1, O);
    for o = 1:O
      maps{o} = E{o} + 0;                    % a fresh array of the map's class
    end
    if double_maps
      equalize_f64(X(i), Y(i), O, opts.margin, opts.halfWindow, opts.halfWindow, maps, opts.floorFraction);
    else
      equalize_f32(X(i), Y(i), O, opts.margin, opts.halfWindow, opts.halfWindow, maps, opts.floorFraction);
    end
    R(i, :) = maps;
  end
  if ~double_maps && N > 0
    saturate(N, X, Y, O, opts.saturation, R);
  end
end

function d = response_defaults(bank)
  d = struct('halfWindow', 2 * bank.h, 'margin', 1, 'floorFraction', 0.05, ...
             'saturation', 6, 'precision', 'single');
end
