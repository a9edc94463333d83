function [orientation, dx, dy] = turn_elements(model, angle)
%TURN_ELEMENTS  A template's elements turned by an angle about its reference.
%   [ORIENTATION, DX, DY] = TURN_ELEMENTS(MODEL, ANGLE) turns every element
%   of MODEL by ANGLE radians in the (x, y) = (row, column) plane, the
%   sense in which orientation o stands for the angle o pi / O: each
%   displacement (x - refX, y - refY) is rotated and rounded to whole
%   pixels, and each orientation moves by round(ANGLE O / pi) steps,
%   modulo O. Turning the elements costs one MATCH_SCORE call per angle on
%   maps pooled once, where turning the image would need new responses.
%   An object that appears turned by ANGLE in the image (anticlockwise on
%   the screen for ANGLE > 0, rows running down) is then found with the
%   turned elements.
  c = cos(angle);
  s = sin(angle);
  ex = model.x(:) - model.refX;
  ey = model.y(:) - model.refY;
  dx = round(c * ex - s * ey);
  dy = round(s * ex + c * ey);
  orientation = mod(model.orientation(:) + round(angle * model.O / pi), model.O);
end
