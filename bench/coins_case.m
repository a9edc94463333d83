function r = coins_case(learnOptions, detectOptions)
%COINS_CASE  A second kind of object: coins learned from eight crops of coins.png.
%   R = COINS_CASE(LEARNOPTIONS, DETECTOPTIONS) learns a template from 8
%   crops of 48 x 48 of coins.png, each centred on one coin of 40 to 50
%   pixels (COIN_BOXES), with TEMPLATE_LEARN's defaults and LEARNOPTIONS,
%   and detects at TEMPLATE_DETECT's defaults and DETECTOPTIONS in
%   coins.png and in copies scaled by 0.7 and 1.5, and in coin-free
%   photographs (EMPTY_PHOTOGRAPHS). Prints and returns, for each copy,
%   the coins found (IoU >= 0.5) and the false detections, the average
%   precision over all windows, and the detections in each coin-free
%   photograph.
%
%   Example (from the repository root):
%     addpath build/mex pipeline bench
%     coins_case({}, {})
  if nargin < 1, learnOptions = {}; end
  if nargin < 2, detectOptions = {}; end
  here = fileparts(mfilename('fullpath'));
  addpath(fullfile(here, '..', 'pipeline'), fullfile(here, '..', 'pipeline', 'private'));
  d = default_data_dir();
  img = load_photo(d, 'coins.png');
  truth = coin_boxes();
  centre = round(truth(:, 1:2) + truth(:, 3:4) / 2);
  side = max(truth(:, 3:4), [], 2);
  pick = find(side >= 40 & side <= 50, 8);
  crops = arrayfun(@(k) img(centre(k, 2) - 23:centre(k, 2) + 24, centre(k, 1) - 23:centre(k, 1) + 24), pick(:)', 'UniformOutput', false);
  t = tic;
  model = template_learn(crops, learnOptions{:});
  learning = toc(t);
  printf('coins: learned from %d crops in %.1f s; threshold %.2f (%s)\n', numel(crops), learning, model.threshold, rule_text(model));
  r = struct('model', model, 'scale', [0.7 1 1.5], 'found', zeros(1, 3), 'false', zeros(1, 3), 'ap', zeros(1, 3), 'seconds', zeros(1, 3));
  for k = 1:3
    s = r.scale(k);
    target = round(size(img) * s);
    scaled = full(resample_matrix(target(1), size(img, 1), 0, target(1)) * img * resample_matrix(target(2), size(img, 2), 0, target(2)).');
    t = tic;
    dets = template_detect(model, scaled, 'threshold', -Inf, 'maxDetections', Inf, detectOptions{:});
    r.seconds(k) = toc(t);
    boxes = [(truth(:, 1:2) - 0.5) * s + 0.5, truth(:, 3:4) * s];
    [score, hit, total] = match_detections({dets}, {boxes});
    above = score > model.threshold;
    r.found(k) = sum(hit(above));
    r.false(k) = sum(~hit(above));
    r.ap(k) = average_precision(score, hit, total);
    printf('coins scaled %.1f: %d of %d found, %d false detections at the threshold; AP %.3f; %.2f s\n', ...
           s, r.found(k), total, r.false(k), r.ap(k), r.seconds(k));
  end
  names = {'retina.jpg', 'cell.png', 'clock_motion.png', 'phantom.png', 'horse.png', 'color.png', 'chelsea.png', ...
           'camera.png', 'astronaut.png', 'coffee.png', 'motorcycle_left.png', 'page.png', 'text.png', 'microaneurysms.png'};
  [r.empty, r.emptyNames] = empty_photographs(model, names, detectOptions);
  printf('coin-free photographs: %s detections (%.2f per photograph, at most %d)\n', mat2str(r.empty), mean(r.empty), max(r.empty));
end

function s = rule_text(model)
  s = '';
  if isfield(model, 'thresholdRule')
    s = sprintf('%.2f false detections per megapixel, recall %.2f of %d examples', model.thresholdRule.falseAlarmsPerMegapixel, ...
                model.thresholdRule.recall, model.thresholdRule.examples);
  end
end
