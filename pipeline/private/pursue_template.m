function template = pursue_template(R, bank, table, K, L, S)
%PURSUE_TEMPLATE  Learn a deformable template from aligned training images.
%   TEMPLATE = PURSUE_TEMPLATE(R, BANK, TABLE, K, L, S) runs JOINT_PURSUIT
%   on the N x O response grid R of N aligned training images of one size
%   X x Y (from IMAGE_RESPONSES), with the stamps and overlap masks of BANK,
%   the calibration TABLE (CALIBRATION_TABLE), K elements, and shift limits
%   L (steps along an element's direction) and S (orientation steps).
%   R is not changed: the plug-in inhibits a copy.
%
%   TEMPLATE is a struct with
%     orientation, x, y, weight, offset   the K elements (column vectors;
%                                         orientation 0-based, x and y
%                                         1-based positions in the image)
%     refX, refY       the reference position: the centre that MATCH_SCORE
%                      searches around, floor(n/2 + 1/2) on each axis
%     dx, dy           x - refX and y - refY, the elements' displacements
%     X, Y, O, L, S, K, h   the sizes and parameters it was learned with
%     common           the X x Y single canvas of the common template
%     deformed         1 x N cell of single canvases: the template as
%                      deformed to each training image
%
%   See also JOINT_PURSUIT, SCORE_IMAGES, RENDER_FITS.
  [N, O] = size(R);
  [X, Y] = size(R{1});
  h = bank.h;
  if X < 2 * L + 2 * h + 3 || Y < 2 * L + 2 * h + 3
    error('pursue_template:tooSmall', ...
          'pursue_template: %d x %d maps are too small for L = %d and h = %d (the interior needs %d positions on each axis)', ...
          X, Y, L, h, 2 * L + 2 * h + 3);
  end
  work = copy_maps(R);                     % joint_pursuit inhibits these in place
  orientation = zeros(K, 1);
  x = zeros(K, 1);
  y = zeros(K, 1);
  weight = zeros(K, 1);
  offset = zeros(K, 1);
  common = zeros(X, Y, 'single');
  deformed = cell(1, N);
  for i = 1:N
    deformed{i} = zeros(X, Y, 'single');
  end
  joint_pursuit(O, L, S, K, N, N, X, Y, work, h, bank.masks, bank.stamps, ...
                table.T, table.weight, table.key, table.offset, ...
                orientation, x, y, weight, offset, common, deformed);
  template = struct('orientation', orientation, 'x', x, 'y', y, 'weight', weight, 'offset', offset);
  template.refX = floor(X * 0.5 + 0.5);
  template.refY = floor(Y * 0.5 + 0.5);
  template.dx = x - template.refX;
  template.dy = y - template.refY;
  template.X = X;
  template.Y = Y;
  template.O = O;
  template.L = L;
  template.S = S;
  template.K = K;
  template.h = h;
  template.common = common;
  template.deformed = deformed;
end
