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
%                         threshold, or a folder name (its .png, .jpg,
%                         .jpeg and .tif files, in any case); '' (the
%                         default) takes seven photographs packaged with
%                         the sample data (brick, grass, gravel, moon, the
%                         Hubble deep field, a tissue section, a launch
%                         pad), which hold no
%                         faces, animals, coins, text or vehicles; pass
%                         your own where your object may appear in them.
%                         Each must be at least 1.5 times the working
%                         size on its smaller side
%     'backgroundPatches' rotated patches cut from them (48)
%     'halfWindow'        half-width of the window over which responses are
%                         equalized (EQUALIZE_F32); default [] is 2h
%     'floorFraction'     the equalization never divides by less than this
%                         fraction of an image's largest local mean (0.01;
%                         a photograph's largest local mean is that of its
%                         busiest part, so a larger floor would dim
%                         low-contrast objects beside it)
%     'minContrast'       windows whose grey levels have a smaller standard
%                         deviation are never detections (0.02)
%     'falseAlarms'       false detections per megapixel of the validation
%                         scenes that the default threshold allows (1)
%     'thresholdTail'     false windows per megapixel of the validation
%                         scenes whose scores the threshold's exponential
%                         tail is fitted to (20, at least 5 windows); 0
%                         counts the false windows instead: the lowest
%                         cut with at most 'falseAlarms' per megapixel
%     'validationScenes'  validation scenes made of each background
%                         photograph, each with its own examples, sizes,
%                         angles and places (2)
%     'elementRounds'     rounds of hard-negative mining that refit the
%                         elements' weights and offsets against the best
%                         windows of scenes made of the background
%                         photographs (2; 0 keeps the pursuit's);
%                         MODEL.elementFit says what each round used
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
%                         settings: the oriented filters' relative sizes,
%                         their length over their width, and the overlap
%                         of two filters above which two elements may not
%                         both be kept
%     halfWindow, margin, floorFraction, saturation  the responses'
%                         settings: the equalization's half-window,
%                         margin and floor fraction (EQUALIZE_F32), and the
%                         level at which SATURATE clips the equalized
%                         responses
%     calibration         the table of weights, keys and offsets
%     scoring             the calibration of TEMPLATE_DETECT's scores:
%                         weights [w1 w2 w3] of the log-odds w1 * template
%                         score + w2 * appearance correlation + w3, a
%                         logistic fit of the examples found in validation
%                         scenes ('validationScenes' of each background
%                         photograph, its larger side 4.8 times the
%                         working size, with three of
%                         the examples blended in at random sizes from 0.6
%                         to 1.6 and angles within +-20 degrees, with
%                         feathered borders) against every other window that a
%                         first guess ranks among a scene's best 400, at
%                         every scale of the default pyramid; and
%                         minContrast
%     threshold           the default threshold of those scores: the score
%                         above which 'falseAlarms' false detections per
%                         megapixel of the validation scenes are expected
%                         by an exponential fitted to the scores of their
%                         best false windows ('thresholdTail' per
%                         megapixel; or, where that tail cannot be read,
%                         the lowest that leaves at most 'falseAlarms'
%                         per megapixel above it); thresholdRule says which
%                         (rule) with its figures (falseAlarmsPerMegapixel
%                         and recall of the examples blended in, both
%                         counted above the threshold, megapixels,
%                         examples, and the tail's tailWindows, 0 when
%                         counted, tailBase and tailMeanExcess)
%     validation          the validation windows: column vectors score
%                         and hit (IoU >= 0.5 with an example's box not
%                         yet hit by a better window), and examples, the number of
%                         examples blended in
%     scoreThreshold      the threshold of the template's own scores (for a
%                         model without scoring): the score that best separates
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
%   (examples of different sizes), flatExample (an example of one grey
%   level), unknownOption, badOption, tooSmall (the working size leaves no
%   room for the elements), noBackground (a folder not found, or holding
%   no photograph that can be read), badBackground (not a non-empty cell
%   of photographs, or one too small for the working size).
%
%   See also TEMPLATE_DETECT, TEMPLATE_DRAW, TEMPLATE_DETECT_FILES,
%   JOINT_PURSUIT.
  caller = 'template_learn';
  if ~iscell(images) || isempty(images)
    error('template_learn:noImages', 'template_learn: IMAGES must be a non-empty cell array of examples');
  end
  opts = checked_options(caller, learn_options(), varargin);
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
    examples{k} = gray_image(images{k}, caller, sprintf('example %d', k));
  end
  exampleSize = size(examples{1});
  for k = 1:numel(examples)
    if max(examples{k}(:)) - min(examples{k}(:)) <= 1e-6
      error('template_learn:flatExample', 'template_learn: example %d is flat (every pixel %g): there is nothing to learn from it', ...
            k, examples{k}(1));
    end
  end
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
  [photos, originals] = background_photos(opts.background, caller, ceil(1.5 * max(X, Y)));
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
  t = pursue_template(R, bank, table, K, L, S);

  % Threshold: the score that best separates the examples from background
  % patches, each searched near its centre as a detection would be.
  near = 2 / min(X, Y);
  scoreTrain = score_images(R, t, near);
  patchResponses = image_responses(patches, bank, responseOptions{:});
  scoreBack = score_images(patchResponses, t, near);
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
  model.threshold = 0;                         % set below, from the calibrated scores
  if opts.elementRounds > 0
    [t.weight, t.offset, model.elementFit] = element_weights(model, bank, train, originals, opts);
    [model.weight, model.offset] = deal(t.weight, t.offset);
    scoreTrain = score_images(R, t, near);
    model.trainScores = double(scoreTrain(:));
    model.scoreThreshold = best_threshold(scoreTrain, score_images(patchResponses, t, near));
  end
  [model.scoring, model.threshold, model.thresholdRule, model.validation] = ...
      calibrated_scores(model, train, double(scoreTrain(:)), originals, opts);
end

function [scoring, threshold, rule, validation] = calibrated_scores(model, train, trainScores, originals, opts)
  % The scores' calibration and the default threshold, both from
  % validation scenes: 'validationScenes' of each background photograph,
  % its larger side 4.8 times the working size, with three training examples blended in at
  % random sizes from 0.6 to 1.6 of the working size and angles within +-20
  % degrees (BLEND_SCENE), searched over the default pyramid at angle 0.
  % Objects at sizes and angles between the pyramid's steps score lower
  % than the examples themselves, as a real object does, and every window
  % of the photographs that is not an example is a negative: a logistic
  % fit of the template's score and the appearance correlation on the
  % examples found against those windows (each photograph's windows at
  % every scale, after suppression) gives log-odds that mean the same in
  % every photograph. The windows are those a first guess ranks highest
  % in each scene (hard negatives), rescored by the fit. The threshold is the log-odds
  % above which 'falseAlarms' false detections per megapixel of the
  % validation scenes are expected, read from the tail of their false
  % windows' scores (ALARM_THRESHOLD).
  [scenes, truth] = blended_scenes(originals, train, opts.validationScenes, model, opts.seed + 2);
  megapixels = sum(cellfun(@numel, scenes)) / 1e6;
  % A first guess: the template's score in units of the examples' spread,
  % plus the correlation.
  spread = max(std(trainScores), 1);
  scoring = struct('weights', [1 / spread, 4, -median(trainScores) / spread], 'minContrast', opts.minContrast, ...
                   'features', {{'template score', 'appearance correlation', 'constant'}});
  model.scoring = scoring;
  [hit, total, features] = validation_windows(model, scenes, truth);
  if sum(hit) >= 2 && sum(~hit) >= 2
    scoring.weights = logistic_fit(features(:, 1:2), hit);
  end
  score = [features(:, 1:2), ones(size(hit))] * scoring.weights(:);
  score(features(:, 3) < scoring.minContrast) = -Inf;
  [threshold, found, alarms, tail] = alarm_threshold(score, hit, opts.falseAlarms, megapixels, opts.thresholdTail);
  if tail.windows > 0
    text = sprintf(['the score above which %g false detections per megapixel of the validation scenes are expected ' ...
                    'by the exponential tail of their best %d false windows'], opts.falseAlarms, tail.windows);
  else
    text = sprintf('the lowest score with at most %g false detections per megapixel of the validation scenes', opts.falseAlarms);
  end
  rule = struct('rule', text, 'falseAlarmsPerMegapixel', alarms / megapixels, 'recall', found / max(total, 1), ...
                'megapixels', megapixels, 'examples', total, 'tailWindows', tail.windows, ...
                'tailBase', tail.base, 'tailMeanExcess', tail.meanExcess);
  validation = struct('score', score, 'hit', hit, 'examples', total);
end

function [hit, total, features] = validation_windows(model, scenes, truth)
  % The best windows of every scene by the model's current scores, after
  % suppression: whether each is an example (HIT), and its FEATURES
  % (TEMPLATE_DETECT's third output).
  [dets, found] = detect_scenes(model, scenes, 'threshold', -Inf, 'maxDetections', 400);
  [~, hit, total] = match_detections(dets, truth);
  % match_detections lists each scene's detections best first, as
  % template_detect gives them.
  features = cat(1, found{:});
end

function [photos, originals] = background_photos(background, caller, smallest)
  % Grey photographs, shrunk so that their smaller side is about 160, and
  % the grey photographs at their own size. Each must be at least SMALLEST
  % on its smaller side, for turned patches of the working size to fit.
  if ischar(background) && isempty(background)
    folder = default_data_dir();
    background = read_photographs(folder, background_photographs(), caller);
  elseif ischar(background) && isrow(background)
    folder = background;
    if ~exist(folder, 'dir')
      error([caller ':noBackground'], '%s: background folder %s not found', caller, folder);
    end
    listing = dir(folder);
    names = {listing(~[listing.isdir]).name};
    image = ~cellfun(@isempty, regexpi(names, '\.(png|jpe?g|tiff?)$', 'once'));
    background = read_photographs(folder, names(image), caller);
  elseif ~iscell(background) || isempty(background)
    error([caller ':badBackground'], ['%s: option ''background'' must be a non-empty cell array of photographs, ' ...
          'a folder name, or '''' for the packaged ones'], caller);
  end
  photos = cell(1, numel(background));
  originals = photos;
  for k = 1:numel(background)
    img = background{k};
    if isnumeric(img) && ndims(img) == 3 && size(img, 3) == 4
      img = img(:, :, 1:3);
    elseif isnumeric(img) && ndims(img) == 3 && size(img, 3) == 2
      img = img(:, :, 1);
    end
    img = gray_image(img, caller, sprintf('background photograph %d', k));
    if min(size(img)) < smallest
      error([caller ':badBackground'], '%s: background photograph %d is %d x %d; with this working size each must be at least %d on its smaller side', ...
            caller, k, size(img, 1), size(img, 2), smallest);
    end
    originals{k} = img;
    shrink = max(1, min(size(img)) / max(160, smallest));
    target = max(1, round(size(img) / shrink));
    photos{k} = full(resample_matrix(target(1), size(img, 1), 0, target(1)) * img * ...
                     resample_matrix(target(2), size(img, 2), 0, target(2)).');
  end
end

function photos = read_photographs(folder, names, caller)
  % The photographs of FOLDER named NAMES that can be read; none is
  % CALLER:noBackground.
  photos = {};
  for k = 1:numel(names)
    file = fullfile(folder, names{k});
    try
      photos{end + 1} = template_read_image(file); %#ok<AGROW>
    catch
      continue;                                % not an image after all
    end
  end
  if isempty(photos)
    error([caller ':noBackground'], '%s: background folder %s holds no readable .png, .jpg, .jpeg or .tif photograph', caller, folder);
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
