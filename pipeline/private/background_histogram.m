function [bins, binWidth] = background_histogram(images, bank, varargin)
%BACKGROUND_HISTOGRAM  Density q(r) of saturated responses on background.
%   [BINS, BINWIDTH] = BACKGROUND_HISTOGRAM(IMAGES, BANK) computes the
%   equalized double-precision responses of background IMAGES (a cell array
%   of real images, all of one size, or an X x Y x N array) with
%   IMAGE_RESPONSES(..., 'precision', 'double'), and tallies them with one
%   BIN_TALLY call, which saturates them and adds the values inside a
%   border of H pixels to a histogram normalised as a density: BINS(b) is
%   the density of the saturated response on [(b-1) w, b w), w = BINWIDTH,
%   so sum(BINS) * w = 1. Values at or beyond the last bin's start land in
%   the last bin.
%
%   [...] = BACKGROUND_HISTOGRAM(..., 'name', value, ...) sets:
%     'binCount'  number of bins (default 240) covering [0, saturation]
%     and the options of IMAGE_RESPONSES ('halfWindow', 'margin',
%     'floorFraction', 'saturation').
%
%   See also CALIBRATION_TABLE, BIN_TALLY, IMAGE_RESPONSES.
  defaults = struct('binCount', 240, 'halfWindow', 2 * bank.h, 'margin', 1, ...
                    'floorFraction', 0.05, 'saturation', 6);
  opts = parse_options(defaults, varargin{:});
  if ~iscell(images)
    images = num2cell(images, [1 2]);
  end
  [X, Y] = size(images{1});
  if any(cellfun(@(im) ~isequal(size(im), [X Y]), images(:)))
    error('background_histogram:badImages', 'background_histogram: all background images must have one size');
  end
  R = image_responses(images, bank, 'precision', 'double', 'halfWindow', opts.halfWindow, ...
                      'margin', opts.margin, 'floorFraction', opts.floorFraction);
  binWidth = opts.saturation / opts.binCount;
  bins = zeros(opts.binCount, 1);
  bin_tally(size(R, 1), bank.O, R, bank.h, X, Y, binWidth, opts.binCount, bins, opts.saturation);
end
