function canvases = render_fits(R, template, bank, peakX, peakY, which)
%RENDER_FITS  Draw the template re-fitted to each detected image.
%   CANVASES = RENDER_FITS(R, TEMPLATE, BANK, PEAKX, PEAKY) calls
%   RENDER_MODEL once per image of the N x O response grid R: the template's
%   elements, moved by (PEAKX(i) - refX, PEAKY(i) - refY) to image i's
%   detected position, each re-fitted within the template's shift limits
%   and drawn with the stamps of BANK at the square root of the response
%   it found. CANVASES{i} is image i's single canvas, the size of its maps.
%
%   CANVASES = RENDER_FITS(..., WHICH) draws only the images listed in WHICH
%   (indices into 1..N); the other canvases are empty.
%
%   See also RENDER_MODEL, SCORE_IMAGES.
  [N, O] = size(R);
  if nargin < 6
    which = 1:N;
  end
  X = zeros(1, N);
  Y = zeros(1, N);
  for i = 1:N
    [X(i), Y(i)] = size(R{i, 1});
  end
  % Every cell must hold a canvas; render_model writes only the drawn
  % image's, so the others get one element each.
  canvases = cell(1, N);
  for i = 1:N
    if any(which == i)
      canvases{i} = zeros(X(i), Y(i), 'single');
    else
      canvases{i} = zeros(1, 1, 'single');
    end
  end
  for i = which(:)'
    render_model(N, X, Y, O, template.L, template.S, bank.h, R, bank.stamps, template.K, ...
                 template.orientation, template.x, template.y, canvases, i, ...
                 peakX(i) - template.refX, peakY(i) - template.refY);
  end
end
