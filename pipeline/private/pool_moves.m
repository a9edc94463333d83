function [dx, dy, turn] = pool_moves(O, L, S)
%POOL_MOVES  The moves over which PEAK_POOL takes its maximum.
%   [DX, DY, TURN] = POOL_MOVES(O, L, S) gives, for each orientation o
%   (row o + 1) and each of the (2L+1)(2S+1) moves (columns), the step
%   (DX, DY) along o's direction and the orientation TURN (0-based) whose
%   response PEAK_POOL reads there: steps 0, -1, 1, -2, 2, .. up to L, each
%   rounded as floor(s cos(t) + 1/2), floor(s sin(t) + 1/2) with
%   t = o * 3.1415926 / O, and orientation shifts 0, -1, 1, .. up to S,
%   wrapping around. The order of the moves does not change the maximum.
%
%   See also PEAK_POOL, WINDOW_ELEMENTS.
  steps = move_order(L);
  shifts = move_order(S);
  theta = ((0:O - 1)' * 3.1415926) / O;
  stepX = floor(cos(theta) * steps + 0.5);     % O x (2L + 1)
  stepY = floor(sin(theta) * steps + 0.5);
  E = numel(steps) * numel(shifts);
  dx = reshape(repmat(reshape(stepX, O, 1, []), 1, numel(shifts)), O, E);
  dy = reshape(repmat(reshape(stepY, O, 1, []), 1, numel(shifts)), O, E);
  turn = mod((0:O - 1)' + repmat(shifts, 1, numel(steps)), O);
end

function v = move_order(limit)
  v = zeros(1, 2 * limit + 1);
  v(2:2:end) = -(1:limit);
  v(3:2:end) = 1:limit;
end
