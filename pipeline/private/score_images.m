function [peakScore, peakX, peakY, scoreMaps, pooled] = score_images(R, template, searchFraction)
%SCORE_IMAGES  Score a template over images and find each image's peak.
%   [PEAKSCORE, PEAKX, PEAKY] = SCORE_IMAGES(R, TEMPLATE, F) pools the
%   N x O response grid R (from IMAGE_RESPONSES; images may differ in size)
%   with PEAK_POOL and the template's shift limits, then scores the template
%   with MATCH_SCORE at every reference position within F times each
%   extent of the image's centre: the sum over the elements of
%   weight * pooled response - offset at the element's displacement from
%   that position. PEAKSCORE(i) (single) is the best score of image i and
%   (PEAKX(i), PEAKY(i)) its position.
%
%   [..., SCOREMAPS, POOLED] = SCORE_IMAGES(...) also returns the score
%   maps (1 x N cell; NaN outside each search region) and the pooled grid.
%
%   See also PEAK_POOL, MATCH_SCORE, LEARN_TEMPLATE.
  [N, O] = size(R);
  X = zeros(1, N);
  Y = zeros(1, N);
  for i = 1:N
    [X(i), Y(i)] = size(R{i, 1});
  end
  pooled = alloc_map_grid(X, Y, O);
  peak_pool(N, X, Y, O, template.L, template.S, R, pooled);
  scoreMaps = cell(1, N);
  for i = 1:N
    scoreMaps{i} = NaN(X(i), Y(i), 'single');
  end
  peakScore = zeros(N, 1, 'single');
  peakX = zeros(N, 1);
  peakY = zeros(N, 1);
  match_score(N, X, Y, O, template.K, template.orientation, template.dx, template.dy, ...
              template.weight, template.offset, pooled, scoreMaps, peakScore, peakX, peakY, ...
              searchFraction);
end
