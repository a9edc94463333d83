function model = template_learn(images, varargin)
%TEMPLATE_LEARN  Learn a deformable template of oriented elements from examples.
%   MODEL = TEMPLATE_LEARN(IMAGES) learns one template from IMAGES, a cell
%   array of aligned examples of one object, all of one size, each grey
%   (X x Y) or RGB (X x Y x 3, turned into grey) of class uint8, uint16,
%   single or double (scaled to [0, 1] by class: uint8 by 255, uint16 by
%   65535, floating point taken as it is). The examples are resampled to
%   the working size, mirrored copies are added, their oriented responses
%   are computed, and JOINT_PURSUIT picks the elements; the weights and
%   offsets come from a calibration on background photographs, and the
%   detection threshold is chosen on scenes made of those photographs with
%   examples blended in.
%
%   MODEL = TEMPLATE_LEARN(IMAGES, 'name', value, ...) sets:
%     'orientations'      O, number of filter orientations (8)
%     'elements'          K, number of template elements (60)
%     'positionShift'     L, steps an element may move along its
%                         direction in each image (2)
%     'orientationShift'  S, orientation steps an element may turn (1)
%     'halfSize'          h: filters and stamps are (2h+1) x (2h+1) (6)
%     'workingSize'       [rows cols] the examples are resampled to; the
%                         default [] enlarges them by the smallest whole
%                         factor that makes the smaller side at least 64
%                         (25 x 25 crops become 75 x 75)
%     'mirror'            add left-right mirrored copies (true)
%     'background'        cell array of background photographs (no
%                         object in them) for the calibration and the
%                         threshold, or a folder name; '' (the default)
%                         takes the photographs packaged with the sample
%                         data (DEFAULT_DATA_DIR)
%     'backgroundPatches' rotated patches cut from them (48)
%     'halfWindow'        half-width of the window over which responses are
%                         equalized (EQUALIZE_F32); default [] is 2h
%     'floorFraction'     the equalization never divides by less than this
%                         fraction of an image's largest local mean (0.01;
%                         a photograph's largest local mean is that of its
%                         busiest part, so a larger floor would dim
%                         low-contrast objects beside it)
%     'seed'              seed of the patches' places and angles (1)
%
%   MODEL is a plain struct (no function handles, no objects) that
%   save(file, 'model', '-v7') and load keep in Octave and MATLAB. Fields:
%     orientation, x, y, weight, offset  the K elements (column vectors;
%                         orientation 0-based, x row and y column in the
%                         working size)
%     refX, refY          the reference position the elements are
%                         displaced from (the centre)
%     size                the working size [X Y]; exampleSize the examples'
%     O, h, L, S, K       the parameters above
%     filterScales, filterAspect, overlapThreshold  the filter bank's
%                         settings (FILTER_BANK)
%     halfWindow, margin, floorFraction, saturation  the responses'
%                         settings (IMAGE_RESPONSES)
%     calibration         the table of weights, keys and offsets
%     threshold           the default threshold of TEMPLATE_DETECT's
%                         standardised scores: the one with the best F2
%                         score (recall weighted four times as much as
%                         precision) on validation scenes, each background
%                         photograph with three of the examples blended in
%                         at random sizes (0.6 to 1.6) and angles (+-20
%                         degrees), searched at angle 0 (BLEND_SCENE)
%     validation          those scenes' detections: column vectors score
%                         and hit (IoU >= 0.5 with an example's box,
%                         MATCH_DETECTIONS), and faces, the number of
%                         examples blended in
%     scoreThreshold      the threshold of the template's own scores (with
%                         'normalize' false): the score that best separates
%                         the examples from background patches, each
%                         searched near its centre; trainScores the
%                         examples' scores
%     stamps, common      the element pictures and the template's picture
%     appearance          the mean training example (X x Y, the mirror
%                         images included when added), less its mean and
%                         over its norm: TEMPLATE_DETECT's 'appearance'
%                         term correlates it with each window
%
%   Example:
%     files = dir('faces/*.png');
%     images = cellfun(@(f) imread(fullfile('faces', f)), {files.name}, 'UniformOutput', false);
%     model = template_learn(images, 'elements', 40);
%     save('face_model.mat', 'model', '-v7');
%
%   Errors (template_learn:<reason>): noImages (not a non-empty cell),
%   badImage (an example of the wrong class or shape), sizeMismatch
%   (examples of different sizes), unknownOption, badOption, tooSmall (the
%   working size leaves no room for the elements), noBackground.
%
%   See also TEMPLATE_DETECT, TEMPLATE_DRAW, TEMPLATE_DETECT_FILES,
%   JOINT_PURSUIT, CALIBRATION_TABLE.
  caller = 'template_learn';
  if ~iscell(images) || isempty(images)
    error('template_learn:noImages', 'template_learn: IMAGES must be a non-empty cell array of examples');
  end
  defaults = struct('orientations', 8, 'elements', 60, 'positionShift', 2, 'orientationShift', 1, ...
                    'halfSize', 6, 'workingSize', [], 'mirror', true, 'background', '', ...
                    'backgroundPatches', 48, 'seed', 1, 'halfWindow', [], 'floorFraction', 0.01);
  rules = {'orientations', 'integer', 1, 64; 'elements', 'integer', 1, 10000; ...
           'positionShift', 'integer', 0, 50; 'orientationShift', 'integer', 0, 64; ...
           'halfSize', 'integer', 1, 50; 'workingSize', 'reals', 1, 4096; 'mirror', 'flag', 0, 1; ...
           'backgroundPatches', 'integer', 1, 100000; 'seed', 'integer', 0, 2^31; ...
           'halfWindow', 'reals', 1, 1000; 'floorFraction', 'real', 0, 1};
  opts = checked_options(caller, defaults, rules, varargin);
  O = opts.orientations; K = opts.elements; L = opts.positionShift;
  S = opts.orientationShift; h = opts.halfSize;
  if S > O
    error('template_learn:badOption', 'template_learn: option ''orientationShift'' (%d) must not exceed ''orientations'' (%d)', S, O);
  end
  if numel(opts.halfWindow) > 1 || any(opts.halfWindow ~= round(opts.halfWindow))
    error('template_learn:badOption', 'template_learn: option ''halfWindow'' must be one whole number, or [] for 2h');
  end
  if ~(isempty(opts.workingSize) || numel(opts.workingSize) <= 2) || any(opts.workingSize ~= round(opts.workingSize))
    error('template_learn:badOption', 'template_learn: option ''workingSize'' must be [rows cols] of whole numbers, or one for both');
  end

  % Examples: grey, one size, resampled to the working size.
  examples = cell(1, numel(images));
  for k = 1:numel(images)
    examples{k} = template_gray(images{k}, caller, sprintf('example %d', k));
  end
  exampleSize = size(examples{1});
  for k = 2:numel(examples)
    if ~isequal(size(examples{k}), exampleSize)
      error('template_learn:sizeMismatch', 'template_learn: example %d is %d x %d, example 1 is %d x %d; align and crop them to one size', ...
            k, size(examples{k}, 1), size(examples{k}, 2), exampleSize(1), exampleSize(2));
    end
  end
  if isempty(opts.workingSize)
    workingSize = exampleSize * ceil(64 / min(exampleSize));
  else
    workingSize = round(opts.workingSize(:)') .* [1 1];
  end
  X = workingSize(1); Y = workingSize(2);
  if X < 2 * L + 2 * h + 3 || Y < 2 * L + 2 * h + 3
    error('template_learn:tooSmall', 'template_learn: a %d x %d working size leaves no room for elements with positionShift %d and halfSize %d (each side needs at least %d)', ...
          X, Y, L, h, 2 * L + 2 * h + 3);
  end
  Ax = resample_matrix(X, exampleSize(1), 0, X);
  Ay = resample_matrix(Y, exampleSize(2), 0, Y);
  for k = 1:numel(examples)
    examples{k} = full(Ax * examples{k} * Ay.');
  end

  % Filters and the calibration on background patches.
  bank = filter_bank(O, h);
  [photos, originals] = background_photos(opts.background, caller);
  patches = background_patches(photos, opts.backgroundPatches, X, Y, opts.seed);
  if isempty(opts.halfWindow)
    opts.halfWindow = 2 * h;
  end
  responseOptions = {'halfWindow', opts.halfWindow, 'floorFraction', opts.floorFraction};
  [bins, binWidth] = background_histogram(patches, bank, responseOptions{:});
  table = calibration_table(bins, binWidth);

  % Learning on the examples and their mirror images.
  train = examples;
  if opts.mirror
    train = [examples, cellfun(@double, mirror_images(examples), 'UniformOutput', false)];
  end
  R = image_responses(train, bank, responseOptions{:});
  t = learn_template(R, bank, table, K, L, S);

  % Threshold: the score that best separates the examples from background
  % patches, each searched near its centre as a detection would be.
  near = 2 / min(X, Y);
  scoreTrain = score_images(R, t, near);
  scoreBack = score_images(image_responses(patches, bank, responseOptions{:}), t, near);
  threshold = best_threshold(scoreTrain, scoreBack);

  model = struct();
  model.kind = 'template';
  model.orientation = t.orientation;
  model.x = t.x;
  model.y = t.y;
  model.weight = t.weight;
  model.offset = t.offset;
  model.refX = t.refX;
  model.refY = t.refY;
  model.size = [X Y];
  model.exampleSize = exampleSize;
  model.O = O; model.h = h; model.L = L; model.S = S; model.K = K;
  model.filterScales = bank.scales;
  model.filterAspect = bank.aspect;
  model.overlapThreshold = bank.threshold;
  model.halfWindow = opts.halfWindow;
  model.margin = 1;
  model.floorFraction = opts.floorFraction;
  model.saturation = 6;
  model.calibration = struct('weight', table.weight, 'key', table.key, 'offset', table.offset);
  model.scoreThreshold = threshold;
  model.trainScores = double(scoreTrain(:));
  model.stamps = bank.stamps;
  model.common = t.common;
  % The mean example (with the mirror images when they were added), zero
  % mean and unit norm: TEMPLATE_DETECT adds its correlation to the score.
  meanExample = mean(cat(3, train{:}), 3);
  meanExample = meanExample - mean(meanExample(:));
  model.appearance = meanExample / max(norm(meanExample(:)), realmin);
  model.threshold = 0;
  [model.threshold, model.validation] = validation_threshold(model, train, originals, opts.seed);
end

function [threshold, validation] = validation_threshold(model, train, originals, seed)
  % The threshold of standardised scores: the one with the best F2 score
  % (recall weighted four times as much as precision) on validation
  % scenes: each background photograph, its larger side 6.4 times the
  % working size, with three training examples blended in at random sizes
  % from 0.6 to 1.6 of the working size and angles within +-20 degrees
  % (BLEND_SCENE), searched over the default pyramid at angle 0. Objects
  % at sizes and angles between the pyramid's steps score lower than the
  % examples themselves, as a real object does; recall comes first because
  % a false detection is easily dismissed, a missed object is not seen.
  state = rand('state'); %#ok<RAND>
  rand('state', seed + 2); %#ok<RAND>
  dets = cell(1, numel(originals));
  truth = cell(1, numel(originals));
  for k = 1:numel(originals)
    [scene, truth{k}] = blend_scene(originals{k}, train, 3, model.size(1), 6.4 * max(model.size));
    dets{k} = template_detect(model, scene, 'threshold', -Inf);
  end
  rand('state', state); %#ok<RAND>
  [score, hit, total] = match_detections(dets, truth);
  validation = struct('score', score, 'hit', hit, 'faces', total);
  [score, order] = sort(score, 'descend');
  tp = cumsum(hit(order));
  f2 = 5 * tp ./ ((1:numel(score))' + 4 * total);  % (1 + 2^2) P R / (2^2 P + R) after each detection
  f2(diff([score; -Inf]) == 0) = -Inf;           % a cut falls between unequal scores only
  [best, k] = max(f2);
  if isempty(best) || ~(best > 0)
    threshold = 3;                               % no example was found
  elseif k == numel(score)
    threshold = score(k) - 1;
  else
    threshold = (score(k) + score(k + 1)) / 2;
  end
end

function [photos, originals] = background_photos(background, caller)
  % Grey photographs, shrunk so that their smaller side is about 160, and
  % the grey photographs at their own size.
  if isempty(background)
    background = default_data_dir();
  end
  if ischar(background)
    folder = background;
    if ~exist(folder, 'dir')
      error([caller ':noBackground'], '%s: background folder %s not found', caller, folder);
    end
    if strcmp(folder, default_data_dir())
      names = template_photographs();
    else
      listing = [dir(fullfile(folder, '*.png')); dir(fullfile(folder, '*.jpg'))];
      names = {listing.name};
    end
    background = {};
    for k = 1:numel(names)
      if exist(fullfile(folder, names{k}), 'file')
        background{end + 1} = template_read_image(fullfile(folder, names{k})); %#ok<AGROW>
      end
    end
  end
  if ~iscell(background) || isempty(background)
    error([caller ':noBackground'], '%s: no background photographs', caller);
  end
  photos = cell(1, numel(background));
  originals = photos;
  for k = 1:numel(background)
    img = background{k};
    if ndims(img) == 3 && size(img, 3) == 4
      img = img(:, :, 1:3);
    elseif ndims(img) == 3 && size(img, 3) == 2
      img = img(:, :, 1);
    end
    img = template_gray(img, caller, sprintf('background photograph %d', k));
    originals{k} = img;
    shrink = max(1, min(size(img)) / 160);
    target = max(1, round(size(img) / shrink));
    photos{k} = full(resample_matrix(target(1), size(img, 1), 0, target(1)) * img * ...
                     resample_matrix(target(2), size(img, 2), 0, target(2)).');
  end
end

function patches = background_patches(photos, count, X, Y, seed)
  % COUNT X x Y patches cut at random places and angles, spread over the
  % photographs (rotate_crop resamples them).
  rand('state', seed + 1); %#ok<RAND>
  patches = cell(1, count);
  reach = ceil(max(X, Y) * 0.75);              % a turned patch stays inside
  for k = 1:count
    img = photos{mod(k - 1, numel(photos)) + 1};
    [PX, PY] = size(img);
    cx = reach + floor(rand() * max(1, PX - 2 * reach));
    cy = reach + floor(rand() * max(1, PY - 2 * reach));
    patches{k} = double(rotate_patch(img, cx, cy, X, Y, rand() * 2 * pi));
  end
end

function t = best_threshold(pos, neg)
  % The score that best separates POS from NEG (midpoint between sorted
  % neighbours, most correct decisions).
  s = sort(double([pos(:); neg(:)]));
  cuts = [s(1) - 1; (s(1:end - 1) + s(2:end)) / 2; s(end) + 1];
  right = arrayfun(@(c) sum(pos > c) + sum(neg <= c), cuts);
  [~, k] = max(right);
  t = cuts(k);
end
