function level = template_level(model, bank, image, scale)
%TEMPLATE_LEVEL  Oriented responses of one level of a detection pyramid.
%   LEVEL = TEMPLATE_LEVEL(MODEL, BANK, IMAGE, SCALE) resamples the grey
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
%     filtering  seconds spent resampling and filtering
%     plugins    seconds spent in EQUALIZE_F32 and SATURATE
%
%   See also TEMPLATE_DETECT, RESAMPLE_MATRIX, FILTER_ENERGY_PADDED.
  t = tic;
  [r, c] = size(image);
  h = model.h;
  m = max(1, round(r / scale));
  n = max(1, round(c / scale));
  A = resample_matrix(m, r, h, m + 2 * h);
  B = resample_matrix(n, c, h, n + 2 * h);
  padded = (A * (image - mean(image(:)))) * B.';      % sparse * full first: the quicker order
  R = filter_energy_padded(padded, bank, m, n, 'single');
  level.filtering = toc(t);
  t = tic;
  O = model.O;
  equalize_f32(m, n, O, model.margin, model.halfWindow, model.halfWindow, R, model.floorFraction);
  saturate(1, m, n, O, model.saturation, R);
  level.plugins = toc(t);
  level.R = R;
  level.image = padded(h + 1:h + m, h + 1:h + n);
  level.m = m;
  level.n = n;
  level.sx = r / m;
  level.sy = c / n;
end
