function A = resample_matrix(m, n, pad, total)
%RESAMPLE_MATRIX  Sparse matrix that resamples, mirrors and pads one axis.
%   A = RESAMPLE_MATRIX(M, N, PAD, TOTAL) is a TOTAL x N sparse matrix that
%   takes a signal of N samples to M samples laid out with PAD mirrored
%   samples before and after them (TOTAL >= M + 2 PAD rows; the rows after
%   M + 2 PAD are zero). Output sample i = 1..M sits at the input position
%   u = (i - 1/2) N/M + 1/2 (the first and last pixels' outer edges meet),
%   and takes the inputs j with the triangle weights max(0, 1 - |j - u|/w),
%   normalised to sum 1, where w = max(1, N/M): linear interpolation when
%   enlarging, an averaging filter as wide as the step when shrinking.
%   Inputs past either end are read as the end sample. Row PAD + i holds
%   output sample i; the padding rows repeat the samples mirrored about the
%   ends (the edge sample repeated), as FILTER_ENERGY pads.
%
%   For an image IMG, RESAMPLE_MATRIX(MR, R, P, TR) * IMG *
%   RESAMPLE_MATRIX(MC, C, P, TC).' is the MR x MC resampled image, padded.
%
%   See also FILTER_ENERGY, TEMPLATE_DETECT.
  % The detector and the learning ask for the same few sizes over and over
  % (every pyramid level of every scene, in each search); the matrices are
  % kept, a bounded number of them.
  persistent keys matrices;
  key = [m, n, pad, total];
  if ~isempty(keys)
    hit = find(keys(:, 1) == m & keys(:, 2) == n & keys(:, 3) == pad & keys(:, 4) == total, 1);
    if ~isempty(hit)
      A = matrices{hit};
      return;
    end
  end
  A = built_matrix(m, n, pad, total);
  if size(keys, 1) >= kept_matrices()
    keys = [];
    matrices = {};
  end
  keys(end + 1, :) = key;
  matrices{end + 1} = A;
end

function n = kept_matrices()
  n = 256;
end

function A = built_matrix(m, n, pad, total)
  step = n / m;
  w = max(1, step);
  u = ((1:m)' - 0.5) * step + 0.5;              % input position of each output
  reach = ceil(w) + 1;
  offsets = -reach:reach;
  j = floor(u) + offsets;                       % m x (2 reach + 1) candidates
  weight = max(0, 1 - abs(j - u) / w);
  weight = weight ./ sum(weight, 2);
  j = min(max(j, 1), n);                        % past the ends: the end sample
  % Output row of each resampled sample, mirrored into the padding.
  q = (1 - pad:m + pad)';
  src = mod(q - 1, 2 * m);
  src(src >= m) = 2 * m - 1 - src(src >= m);
  src = src + 1;                                % sample that padded row q shows
  rows = repmat((1:numel(q))', 1, numel(offsets));
  cols = j(src, :);
  vals = weight(src, :);
  keep = vals ~= 0;
  A = sparse(rows(keep), cols(keep), vals(keep), total, n);
end
