function [C, D] = window_maps(image, model, withAppearance)
%WINDOW_MAPS  The appearance correlation and the spread of every window of an image, at once.
%   [C, D] = WINDOW_MAPS(IMAGE, MODEL, WITHAPPEARANCE): C is
%   APPEARANCE_MAP(IMAGE, MODEL.appearance, MODEL.refX, MODEL.refY) when
%   WITHAPPEARANCE is true, else zeros of the image's size; D is
%   WINDOW_SPREAD(IMAGE, MODEL.size(1), MODEL.size(2), MODEL.refX,
%   MODEL.refY). Where the plug-in WINDOW_STATISTICS is built, one call of
%   it writes both (the same bits as the two functions give); elsewhere the
%   two functions' M-code does.
%
%   See also APPEARANCE_MAP, WINDOW_SPREAD, TEMPLATE_DETECT.
  [m, n] = size(image);
  X = model.size(1);
  Y = model.size(2);
  if exist('window_statistics', 'file') == 3 && isa(image, 'double') && isreal(image) && ~issparse(image) && ...
      (~withAppearance || (isreal(model.appearance) && ~issparse(model.appearance))) %#ok<EXIST>
    C = zeros(m, n);
    D = zeros(m, n);
    if withAppearance
      window_statistics(m, n, X, Y, model.refX, model.refY, 1, 1, image, double(model.appearance), C, D);
    else
      window_statistics(m, n, X, Y, model.refX, model.refY, 0, 1, image, [], [], D);
    end
    return;
  end
  if withAppearance
    C = appearance_map(image, model.appearance, model.refX, model.refY);
  else
    C = zeros(m, n);
  end
  D = window_spread(image, X, Y, model.refX, model.refY);
end
