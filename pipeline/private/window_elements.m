function [F, levels, room] = window_elements(model, bank, image, dets, levels, room)
%WINDOW_ELEMENTS  Each element's pooled response in detected windows.
%   F = WINDOW_ELEMENTS(MODEL, BANK, IMAGE, DETS) gives, for every row of
%   DETS (TEMPLATE_DETECT's detections of MODEL in the grey double IMAGE:
%   box, angle, scale, score), the pooled response (PEAK_POOL) that each of
%   the K elements, turned by the detection's angle (TURN_ELEMENTS), reads
%   at the window's reference position of its level: the best response
%   within the element's shifts, the numbers that MATCH_SCORE weighs. F is
%   M x K double; an element displaced outside the level reads 0, so that
%   sum(F .* weight' - offset') is the window's template score (up to the
%   single-precision rounding of MATCH_SCORE's running sum). BANK holds
%   the kernels MODEL was learned with (FILTER_BANK).
%
%   Each level's equalized filter energies are computed whole (LEVEL_MAPS'
%   recipe, once for all the detections at its scale: the floor of the
%   equalization is the whole level's); only the responses the elements
%   reach are then saturated (SATURATE, value by value) and pooled, as
%   PEAK_POOL pools them (POOL_MOVES), instead of the whole level's.
%
%   [F, LEVELS, ROOM] = WINDOW_ELEMENTS(..., LEVELS, ROOM) reads IMAGE
%   again: LEVELS ([] at first, then as the call before left it) holds
%   equalized levels of IMAGE made before, which are taken as they are
%   (they depend on the image and the model's responses' settings, not on
%   its weights); the levels made now are added to it while their bytes
%   fit in ROOM, which is returned less them.
%
%   See also TEMPLATE_DETECT, LEVEL_MAPS, ELEMENT_WEIGHTS.
  K = model.K;
  F = zeros(size(dets, 1), K);
  if nargin < 5
    levels = [];
    room = 0;
  end
  if isempty(levels)
    levels = struct('scale', {}, 'R', {}, 'sx', {}, 'sy', {});
  end
  if isempty(dets)
    return;
  end
  [moveX, moveY, moveTurn] = pool_moves(model.O, model.L, model.S);
  scales = unique(dets(:, 6));
  centred = image - mean(image(:));            % as LEVEL_MAPS resamples a whole level
  for s = scales(:)'
    made = find([levels.scale] == s, 1);
    if isempty(made)
      [R, sx, sy] = equalized_level(model, bank, centred, s);
      bytes = 4 * numel(R{1}) * numel(R);
      if bytes <= room
        levels(end + 1) = struct('scale', s, 'R', {R}, 'sx', sx, 'sy', sy); %#ok<AGROW>
        room = room - bytes;
      end
    else
      [R, sx, sy] = deal(levels(made).R, levels(made).sx, levels(made).sy);
    end
    [m, n] = size(R{1});
    rows = find(dets(:, 6) == s);
    angles = unique(dets(rows, 5));
    for a = angles(:)'
      [orientation, dx, dy] = turn_elements(model, a);
      at = rows(dets(rows, 5) == a);
      % The box's top-left corner (x, y) = ((py - refY) sy + 1/2,
      % (px - refX) sx + 1/2) gives the reference position (px, py).
      px = round((dets(at, 2) - 0.5) / sx) + model.refX;
      py = round((dets(at, 1) - 0.5) / sy) + model.refY;
      ex = px + dx(1:K)';                      % windows down, elements across
      ey = py + dy(1:K)';
      inside = ex >= 1 & ex <= m & ey >= 1 & ey <= n;
      F(at, :) = pooled_reads(R, ex, ey, inside, orientation(1:K)', moveX, moveY, moveTurn, model.saturation);
    end
  end
end

function [R, sx, sy] = equalized_level(model, bank, centred, scale)
  % LEVEL_MAPS of the whole level of the image less its mean (CENTRED),
  % short of its saturation.
  [r, c] = size(centred);
  h = model.h;
  [m, n, A, B] = level_resampling(model, r, c, scale);
  padded = (A * centred) * B.';                % sparse * full first: the quicker order
  mp = size(padded, 1) - 2 * h;
  np = size(padded, 2) - 2 * h;
  R = filter_energy_padded(padded, bank, mp, np, 'single');
  equalize_f32(mp, np, model.O, model.margin, model.halfWindow, model.halfWindow, R, model.floorFraction);
  sx = r / m;
  sy = c / n;
end

function read = pooled_reads(R, ex, ey, inside, orientation, moveX, moveY, moveTurn, saturation)
  % PEAK_POOL's value at (EX, EY) of each element's orientation from the
  % unsaturated maps R: the largest saturated response over the element's
  % moves that stay in the level, never a NaN, at least -1e10; 0 where the
  % element is outside the level.
  [m, n] = size(R{1});
  [W, K] = size(ex);
  E = size(moveX, 2);
  o = orientation + 1;
  x = reshape(ex + reshape(moveX(o, :), 1, K, E), W, K * E);   % windows x (elements, moves)
  y = reshape(ey + reshape(moveY(o, :), 1, K, E), W, K * E);
  turn = reshape(moveTurn(o, :), 1, K * E);    % the same for every window
  reach = repmat(inside, 1, E) & x >= 1 & x <= m & y >= 1 & y <= n;
  where = (y - 1) * m + x;
  where(~reach) = 1;                           % read, and then dropped
  values = {zeros(W, K * E, 'single')};
  for t = unique(turn)
    take = turn == t;
    values{1}(:, take) = R{t + 1}(where(:, take));
  end
  saturate(1, W, K * E, 1, saturation, values);
  values{1}(~reach) = NaN;
  best = max(max(reshape(values{1}, W, K, E), [], 3), single(-1e10));  % max passes over NaN
  read = zeros(W, K);
  read(inside) = best(inside);
end
