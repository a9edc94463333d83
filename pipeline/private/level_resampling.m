function [m, n, A, B] = level_resampling(model, r, c, scale)
%LEVEL_RESAMPLING  Size and resampling matrices of one level of a pyramid.
%   [M, N, A, B] = LEVEL_RESAMPLING(MODEL, R, C, SCALE): an R x C image
%   resampled by 1/SCALE is M x N, round(R / SCALE) x round(C / SCALE)
%   (at least 1 x 1), and A * IMAGE * B.' is the level with MODEL.h
%   mirrored pixels of border on every side (RESAMPLE_MATRIX): row h + i of
%   A makes the level's row i.
%
%   See also TEMPLATE_LEVEL, RESAMPLE_MATRIX.
  h = model.h;
  m = max(1, round(r / scale));
  n = max(1, round(c / scale));
  A = resample_matrix(m, r, h, m + 2 * h);
  B = resample_matrix(n, c, h, n + 2 * h);
end
