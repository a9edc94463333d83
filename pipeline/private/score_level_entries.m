function [T, C, D] = score_level_entries(model, search, entries, floorFractions)
%SCORE_LEVEL_ENTRIES  One SCORE_LEVELS call on tiles and levels of a pyramid: their maps.
%   [T, C, D] = SCORE_LEVEL_ENTRIES(MODEL, SEARCH, ENTRIES, FLOORFRACTIONS)
%   runs the detector's chain of kernels on the N tiles or whole levels
%   ENTRIES (LEVEL_ENTRY; SEARCH as LEVEL_SCORES takes it), entry i
%   equalized with the floor fraction FLOORFRACTIONS(i), or with its
%   group's floor where its group is not 0, and gives their maps at the
%   positions kept: T, N x angles cell of the template's scores (single),
%   C and D, 1 x N cells of the correlations and spreads.
%
%   See also BATCHED_LEVEL_MAPS, LEVEL_SCORES.
  N = numel(entries);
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
  score_levels(O, h, ns, real(kernels), imag(kernels), model.margin, model.halfWindow, model.saturation, ...
               model.L, model.S, angles, K, EO, EDX, EDY, model.weight, model.offset, ...
               model.size(1), model.size(2), model.refX, model.refY, double(search.correlate), example, ...
               N, arrayfun(@(e) size(e.padded, 1), entries), arrayfun(@(e) size(e.padded, 2), entries), ...
               arrayfun(@(e) e.rows(1), entries), keptRows, arrayfun(@(e) e.cols(1), entries), keptCols, ...
               pads(1, :), pads(2, :), floorFractions, [entries.group], [entries.F], ...
               {entries.padded}, T, C, D);
end
