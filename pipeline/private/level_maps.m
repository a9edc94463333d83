function level = level_maps(model, bank, image, scale, part)
%LEVEL_MAPS  Oriented responses of one level of a detection pyramid.
%   LEVEL = LEVEL_MAPS(MODEL, BANK, IMAGE, SCALE) resamples the grey
%   double IMAGE (R x C) by 1/SCALE, so that an object SCALE times the
%   model's working size becomes the working size, and computes the
%   level's responses as TEMPLATE_LEARN computed the examples': filter
%   energies in single precision (FILTER_ENERGY_PADDED, the resampling and
%   the mirrored border made by one sparse product on each side), equalized
%   (EQUALIZE_F32) and saturated (SATURATE). LEVEL has fields
%     R          1 x O cell of single m x n response maps, each owning its data
%     image      the resampled image itself (m x n double, less the mean of
%                IMAGE)
%     m, n       the level's size, round(R / SCALE) x round(C / SCALE)
%     sx, sy     image pixels per level pixel along rows and columns (R/m,
%                C/n): level pixel (i, j) is centred on the image's
%                ((i - 1/2) sx + 1/2, (j - 1/2) sy + 1/2)
%
%   LEVEL = LEVEL_MAPS(MODEL, BANK, IMAGE, SCALE, PART) computes the
%   level's rows PART.rows(1) .. PART.rows(2) and columns PART.cols(1) ..
%   PART.cols(2) only, resampled from the pixels of IMAGE they need (the
%   level's resampling matrices PART.A and PART.B, LEVEL_RESAMPLING, and
%   the mean PART.mean of the whole IMAGE), with the equalization's floor
%   PART.floorFraction times the part's own largest local mean. R and
%   image then hold the part; the part's border of halfWindow + margin
%   (where the equalization copies its nearest local mean) is right only
%   where it is the level's own. LEVEL also has the fields
%     largestMean, smallestMean  the largest and smallest local mean energy
%                the equalization divides by, in double (those of
%                EQUALIZE_F32 up to its single-precision rounding)
%   and with PART.meansOnly true these are all it gives, with
%     filtered   the part's filter energies before the equalization and
%                its resampled image, {R, padded}, when PART.keep is true
%   A later call for the same part may pass them back as PART.filtered:
%   the part is then neither resampled nor filtered again (and LEVEL has
%   no largestMean or smallestMean). Its maps R are equalized in place:
%   they serve one call only.
%
%   See also TEMPLATE_DETECT, RESAMPLE_MATRIX, FILTER_ENERGY_PADDED.
  [r, c] = size(image);
  h = model.h;
  floorFraction = model.floorFraction;
  R = [];
  if nargin < 5
    [m, n, A, B] = level_resampling(model, r, c, scale);
    padded = (A * (image - mean(image(:)))) * B.';      % sparse * full first: the quicker order
  else
    m = part.m;
    n = part.n;
    floorFraction = part.floorFraction;
    if isfield(part, 'filtered') && ~isempty(part.filtered)
      [R, padded] = part.filtered{:};
    else
      A = part.A(part.rows(1):part.rows(2) + 2 * h, :);    % padded rows of the part and its border
      B = part.B(part.cols(1):part.cols(2) + 2 * h, :);
      pr = touched_span(A);
      pc = touched_span(B);
      padded = (A(:, pr) * (image(pr, pc) - part.mean)) * B(:, pc).';
    end
  end
  mp = size(padded, 1) - 2 * h;
  np = size(padded, 2) - 2 * h;
  refiltered = isempty(R);
  if refiltered
    R = filter_energy_padded(padded, bank, mp, np, 'single');
  end
  O = model.O;
  if nargin >= 5 && refiltered
    [level.largestMean, level.smallestMean] = local_mean_range(R, model);
    if isfield(part, 'meansOnly') && part.meansOnly
      if isfield(part, 'keep') && part.keep
        level.filtered = {R, padded};
      end
      return;
    end
  end
  equalize_f32(mp, np, O, model.margin, model.halfWindow, model.halfWindow, R, floorFraction);
  saturate(1, mp, np, O, model.saturation, R);
  level.R = R;
  level.image = padded(h + 1:h + mp, h + 1:h + np);
  level.m = m;
  level.n = n;
  level.sx = r / m;
  level.sy = c / n;
end

function [largest, smallest] = local_mean_range(R, model)
  % The extremes of the local mean energy per map over the positions where
  % EQUALIZE_F32 computes it (its border copies them), in double.
  [m, n] = size(R{1});
  w = model.halfWindow;
  edge = w + model.margin;
  largest = -Inf;
  smallest = Inf;
  if m <= 2 * edge || n <= 2 * edge
    return;
  end
  E = zeros(m, n);
  for o = 1:numel(R)
    E = E + double(R{o});
  end
  I = zeros(m + 1, n + 1);
  I(2:end, 2:end) = cumsum(cumsum(E, 1), 2);
  x = edge + 1:m - edge;                         % 1-based window centres
  y = edge + 1:n - edge;
  W = I(x + w + 1, y + w + 1) - I(x - w, y + w + 1) - I(x + w + 1, y - w) + I(x - w, y - w);
  L = W / ((2 * w + 1) ^ 2 * numel(R));
  largest = max(L(:));
  smallest = min(L(:));
end
