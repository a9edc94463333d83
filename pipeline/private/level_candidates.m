function [candidates, features] = level_candidates(model, level, scale, rotations, limit)
%LEVEL_CANDIDATES  One level's detections before suppression: boxes in image pixels.
%   [CANDIDATES, FEATURES] = LEVEL_CANDIDATES(MODEL, LEVEL, SCALE,
%   ROTATIONS, LIMIT) takes each angle's local maxima of LEVEL
%   (LEVEL_SCORES) in the order of the level's positions and keeps the
%   best LIMIT of them if there are more (ties in that order). CANDIDATES
%   and FEATURES are 1 x numel(ROTATIONS) cells: each angle's rows [x y
%   width height angle scale score], the template's box in the pixels of
%   the image (x its column, y its row of the top-left corner), and its
%   rows [template score, correlation, spread].
  X = model.size(1);
  Y = model.size(2);
  angles = numel(rotations);
  candidates = cell(1, angles);
  features = cell(1, angles);
  for a = 1:angles
    hit = level.peaks{a};
    [~, order] = sort(hit(:, 7));
    hit = hit(order, :);
    if size(hit, 1) > limit
      [~, order] = sort(-hit(:, 3));
      hit = hit(order(1:limit), :);
    end
    px = hit(:, 1);
    py = hit(:, 2);
    % The template's box in the level runs over rows px - refX + 1 ..
    % px - refX + X; its top edge px - refX + 1/2 lies in the image at
    % (px - refX) sx + 1/2.
    boxes = [(py - model.refY) * level.sy + 0.5, (px - model.refX) * level.sx + 0.5, ...
             repmat([Y * level.sy, X * level.sx], numel(px), 1)];
    candidates{a} = [boxes, repmat([rotations(a), scale], numel(px), 1), hit(:, 3)];
    features{a} = hit(:, 4:6);
  end
end
