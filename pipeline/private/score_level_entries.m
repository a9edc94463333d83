function [T, C, D, largest, used] = score_level_entries(model, search, entries, floorFractions, tops)
%SCORE_LEVEL_ENTRIES  One SCORE_LEVELS call on tiles and levels of a pyramid: their maps.
%   [T, C, D] = SCORE_LEVEL_ENTRIES(MODEL, SEARCH, ENTRIES, FLOORFRACTIONS)
%   runs the detector's chain of kernels on the N tiles or whole levels
%   ENTRIES (LEVEL_ENTRY; SEARCH as LEVEL_SCORES takes it), entry i
%   equalized with the floor fraction FLOORFRACTIONS(i), or with its
%   group's floor where its group is not 0, and gives their maps at the
%   positions kept: T, N x angles cell of the template's scores (single),
%   C and D, 1 x N cells of the correlations and spreads.
%
%   [T, C, D, LARGEST, USED] = SCORE_LEVEL_ENTRIES(..., TOPS) gives each
%   entry's group the top TOPS(i) found in earlier runs of its level's
%   tiles (NaN for none, the default), and returns each tile's own largest
%   local mean and the floor fraction each entry was equalized with
%   (SCORE_LEVELS' FLOORTOPS, LARGESTMEANS and USEDFRACTIONS).
%
%   See also BATCHED_LEVEL_MAPS, LEVEL_SCORES.
  N = numel(entries);
  if nargin < 5
    tops = NaN(1, N);
  end
  h = model.h;
  angles = size(search.turned, 1);
  bank = search.bank;
  [O, ns] = size(bank.kernels);
  K = model.K;
  [EO, EDX, EDY] = deal(zeros(K, angles));
  for a = 1:angles
    EO(:, a) = search.turned{a, 1}(1:K);
    EDX(:, a) = search.turned{a, 2}(1:K);
    EDY(:, a) = search.turned{a, 3}(1:K);
  end
  kernels = cat(3, bank.kernels{:});                  % kernel (o, k) at page o + O (k - 1)
  keptRows = arrayfun(@(e) numel(e.rows), entries);
  keptCols = arrayfun(@(e) numel(e.cols), entries);
  T = cell(N, angles);
  C = cell(1, N);
  D = cell(1, N);
  for i = 1:N
    for a = 1:angles
      T{i, a} = zeros(keptRows(i), keptCols(i), 'single');
    end
    C{i} = zeros(keptRows(i), keptCols(i));
    D{i} = zeros(keptRows(i), keptCols(i));
  end
  example = [];
  if search.correlate
    example = double(model.appearance);
  end
  pads = reshape([entries.pad], 2, []);
  largest = zeros(1, N);
  used = zeros(1, N);
  score_levels(O, h, ns, real(kernels), imag(kernels), model.margin, model.halfWindow, model.saturation, ...
               model.L, model.S, angles, K, EO, EDX, EDY, model.weight, model.offset, ...
               model.size(1), model.size(2), model.refX, model.refY, double(search.correlate), example, ...
               N, arrayfun(@(e) size(e.padded, 1), entries), arrayfun(@(e) size(e.padded, 2), entries), ...
               arrayfun(@(e) e.rows(1), entries), keptRows, arrayfun(@(e) e.cols(1), entries), keptCols, ...
               pads(1, :), pads(2, :), floorFractions, [entries.group], [entries.F], ...
               {entries.padded}, T, C, D, tops, largest, used);
end
