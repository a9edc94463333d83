function result = run_pipeline(varargin)
%RUN_PIPELINE  Learn a face template from real crops, detect it, draw it.
%   RESULT = RUN_PIPELINE() runs the whole example on the sample data of
%   Debian's python3-skimage package (see scripts/packages/data.txt): it
%   learns a deformable template of oriented elements from aligned face
%   crops, scores held-out faces against non-faces, finds faces pasted into
%   a photograph, and writes pictures of the template, of its deformations
%   and of the detections. Every stage prints its time; the quality figures
%   are the ROC AUC of the held-out faces' scores against the non-faces',
%   and the hit rate of the detections in the photograph.
%
%   RUN_PIPELINE('name', value, ...) or RUN_PIPELINE(OPTS) sets:
%     dataDir          folder of lfw_subset.npy and the photographs
%                      (default DEFAULT_DATA_DIR)
%     outDir           folder of the PNG pictures (default ./pipeline_out)
%     orientations     O, number of orientations (16)
%     elements         K, number of template elements (60)
%     positionShift    L, steps an element may move along its direction (2)
%     orientationShift S, orientation steps an element may turn (1)
%     halfSize         h, stamps are (2h+1)^2 and filters as large (6)
%     upsample         the 25 x 25 crops are resampled to 25*upsample (3),
%                      which leaves an interior of 75 - 2(L+h+1) positions
%                      on each axis for the elements
%     trainFaces       faces to learn from; their mirror images are added
%                      (50; the other faces are held out for testing)
%     testFaces        at most this many held-out faces are scored (Inf)
%     testNonfaces     at most this many non-faces are scored (Inf: 100)
%     backgroundPatches  rotated patches cut from the photographs for the
%                      background statistics (48)
%     searchFraction   the detector searches +-this fraction of each crop's
%                      extent around its centre (0.1)
%     scene            true to paste held-out faces into a photograph and
%                      detect them there (true)
%     seed             seed of the train/test split and the patches (1)
%     verbose          print the stages (true)
%
%   RESULT is a struct with the quality figures (auc, hitRate,
%   falseAlarms), the template, the scores, the threshold, the split, the
%   timings and the names of the pictures written.
%
%   Example (from the repository root, after building build/mex):
%     addpath build/mex pipeline examples
%     r = run_pipeline('outDir', '/tmp/faces', 'elements', 30);
%
%   See also LEARN_TEMPLATE, SCORE_IMAGES, RENDER_FITS, CALIBRATION_TABLE.
  here = fileparts(mfilename('fullpath'));
  addpath(fullfile(here, '..', 'pipeline'));
  defaults = struct('dataDir', '', 'outDir', fullfile(pwd, 'pipeline_out'), ...
                    'orientations', 16, 'elements', 60, 'positionShift', 2, ...
                    'orientationShift', 1, 'halfSize', 6, 'upsample', 3, ...
                    'trainFaces', 50, 'testFaces', Inf, 'testNonfaces', Inf, ...
                    'backgroundPatches', 48, 'searchFraction', 0.1, ...
                    'scene', true, 'seed', 1, 'verbose', true);
  opts = parse_options(defaults, varargin{:});
  if isempty(opts.dataDir)
    opts.dataDir = default_data_dir();
  end
  O = opts.orientations; K = opts.elements; L = opts.positionShift;
  S = opts.orientationShift; h = opts.halfSize;
  say = @(varargin) report(opts.verbose, varargin{:});
  clock0 = tic;
  stages = 7 + logical(opts.scene);
  timing = struct();

  % 1. Data: the 25 x 25 crops, split at random into training and test.
  t = tic;
  [faces, nonfaces] = load_face_crops(opts.dataDir);
  rand('state', opts.seed); %#ok<RAND>
  order = randperm(size(faces, 3));
  nTrain = min(opts.trainFaces, size(faces, 3) - 1);
  trainIdx = order(1:nTrain);
  testIdx = order(nTrain + 1:min(end, nTrain + opts.testFaces));
  negIdx = 1:min(size(nonfaces, 3), opts.testNonfaces);
  side = 25 * opts.upsample;
  grow = @(stack, idx) arrayfun(@(k) resize_image(stack(:, :, k), side, side), idx, 'UniformOutput', false);
  train = grow(faces, trainIdx);
  testPos = grow(faces, testIdx);
  testNeg = grow(nonfaces, negIdx);
  timing.data = toc(t);
  say('[1/%d] data: %d training faces, %d held-out faces, %d non-faces, %dx%d each (%.2f s)', ...
      stages, numel(train), numel(testPos), numel(testNeg), side, side, timing.data);

  % 2. Filters, stamps and overlap masks.
  t = tic;
  bank = filter_bank(O, h);
  timing.filters = toc(t);
  say('[2/%d] filter bank: %d orientations, %dx%d filters, stamps and %dx%d overlap masks (%.2f s)', ...
      stages, O, 2 * h + 1, 2 * h + 1, 4 * h + 1, 4 * h + 1, timing.filters);

  % 3. Calibration: background statistics from rotated patches of photographs.
  t = tic;
  photos = background_photos(opts.dataDir);
  patches = background_patches(photos, opts.backgroundPatches, side, opts.seed);
  [bins, binWidth] = background_histogram(patches, bank);
  table = calibration_table(bins, binWidth);
  timing.calibration = toc(t);
  say('[3/%d] calibration: %d rotated %dx%d patches of %d photographs, %d bins, %d table rows, background mean response %.3f (%.2f s)', ...
      stages, numel(patches), side, side, numel(photos), numel(bins), table.T, table.key(2), timing.calibration);

  % 4. Responses of the training faces and their mirror images.
  t = tic;
  trainAll = [train, mirror_images(train)];
  R = image_responses(trainAll, bank);
  timing.responses = toc(t);
  say('[4/%d] responses: %d training images (half of them mirrored) x %d orientations (%.2f s)', ...
      stages, size(R, 1), O, timing.responses);

  % 5. Learning.
  t = tic;
  template = learn_template(R, bank, table, K, L, S);
  timing.learning = toc(t);
  say('[5/%d] learning: %d elements, shifts L = %d and S = %d, weights %.2f .. %.2f (%.2f s)', ...
      stages, K, L, S, min(template.weight), max(template.weight), timing.learning);

  % 6. Scoring held-out faces and non-faces, and the threshold from the
  % training faces against the background patches (no test data used).
  t = tic;
  scorePos = score_images(image_responses(testPos, bank), template, opts.searchFraction);
  Rneg = image_responses(testNeg, bank);
  [scoreNeg, negX, negY] = score_images(Rneg, template, opts.searchFraction);
  scoreTrain = score_images(R, template, opts.searchFraction);
  scoreBack = score_images(image_responses(patches, bank), template, opts.searchFraction);
  threshold = best_threshold(scoreTrain, scoreBack);
  auc = roc_auc(scorePos, scoreNeg);
  timing.scoring = toc(t);
  say('[6/%d] scoring: held-out faces %.1f +- %.1f, non-faces %.1f +- %.1f; threshold %.1f (%.2f s)', ...
      stages, mean(scorePos), std(double(scorePos)), mean(scoreNeg), std(double(scoreNeg)), threshold, timing.scoring);
  say('      ROC AUC, held-out faces against non-faces: %.3f; at the threshold %.0f%% of the faces and %.0f%% of the non-faces pass', ...
      auc, 100 * mean(scorePos > threshold), 100 * mean(scoreNeg > threshold));

  % 7. Pictures of the template, its deformations and the detections.
  t = tic;
  if ~exist(opts.outDir, 'dir')
    mkdir(opts.outDir);
  end
  files = struct();
  files.template = fullfile(opts.outDir, 'template.png');
  write_template_picture(files.template, template, train);
  files.deformed = fullfile(opts.outDir, 'deformed.png');
  write_deformed_picture(files.deformed, template, trainAll, min(8, numel(train)));
  files.crops = fullfile(opts.outDir, 'detections_crops.png');
  write_crops_picture(files.crops, template, bank, testPos, scorePos, testNeg, Rneg, scoreNeg, negX, negY, ...
                      threshold, opts.searchFraction);
  timing.pictures = toc(t);
  say('[7/%d] pictures: %s, %s, %s (%.2f s)', stages, files.template, files.deformed, files.crops, timing.pictures);

  % 8. Detection in a photograph with held-out faces pasted in.
  hitRate = NaN; falseAlarms = NaN;
  if opts.scene
    t = tic;
    files.scene = fullfile(opts.outDir, 'detections_scene.png');
    [hitRate, falseAlarms, found] = detect_in_scene(files.scene, template, bank, photos, testPos, threshold, side, opts.seed);
    timing.scene = toc(t);
    say('[8/%d] scene: %d of %d pasted faces found (hit rate %.2f), %d false alarms; %s (%.2f s)', ...
        stages, found, min(6, numel(testPos)), hitRate, falseAlarms, files.scene, timing.scene);
  end

  timing.total = toc(clock0);
  say('done in %.1f s: ROC AUC %.3f on %d held-out faces against %d non-faces', ...
      timing.total, auc, numel(testPos), numel(testNeg));
  if nargout == 0
    return;                                % no struct printed at the prompt
  end
  result = struct('auc', auc, 'hitRate', hitRate, 'falseAlarms', falseAlarms, 'threshold', threshold, ...
                  'template', template, 'scorePos', scorePos, 'scoreNeg', scoreNeg, ...
                  'trainIdx', trainIdx, 'testIdx', testIdx, 'negIdx', negIdx, ...
                  'timing', timing, 'files', files, 'options', opts);
end

function report(verbose, varargin)
  if verbose
    printf([varargin{1} '\n'], varargin{2:end});
    fflush(stdout);
  end
end

function photos = background_photos(dataDir)
  % Grey photographs of natural scenes and objects, without faces.
  names = {'camera.png', 'coffee.png', 'chelsea.png', 'rocket.jpg', 'motorcycle_left.png', ...
           'grass.png', 'gravel.png', 'brick.png', 'coins.png', 'moon.png'};
  photos = {};
  for k = 1:numel(names)
    if exist(fullfile(dataDir, names{k}), 'file')
      img = load_photo(dataDir, names{k});
      shrink = max(1, round(min(size(img)) / 160));
      photos{end + 1} = load_photo(dataDir, names{k}, shrink); %#ok<AGROW>
    end
  end
  if isempty(photos)
    error('run_pipeline:noData', 'run_pipeline: no background photographs in %s', dataDir);
  end
end

function patches = background_patches(photos, count, side, seed)
  % COUNT side x side patches cut at random places and angles, spread over
  % the photographs (rotate_crop resamples them).
  rand('state', seed + 1); %#ok<RAND>
  patches = cell(1, count);
  for k = 1:count
    img = photos{mod(k - 1, numel(photos)) + 1};
    [X, Y] = size(img);
    reach = ceil(side * 0.75);                  % a turned patch stays inside
    cx = reach + floor(rand() * max(1, X - 2 * reach));
    cy = reach + floor(rand() * max(1, Y - 2 * reach));
    patches{k} = double(rotate_patch(img, cx, cy, side, side, rand() * 2 * pi));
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

function write_template_picture(file_name, template, train)
  zoom = 6;
  meanFace = mean(cat(3, train{:}), 3);
  g = (meanFace - min(meanFace(:))) / max(max(meanFace(:)) - min(meanFace(:)), eps);
  tiles = {repmat(kron(g, ones(zoom)), [1 1 3]), picture_canvas(template.common, zoom), ...
           picture_overlay(meanFace, template.common, zoom)};
  imwrite(picture_tiles(tiles, 3, 8), file_name);
end

function write_deformed_picture(file_name, template, images, count)
  zoom = 3;
  top = max(cellfun(@(c) max(c(:)), template.deformed(1:count)));
  tiles = cell(1, 2 * count);
  for k = 1:count
    g = images{k};
    g = (g - min(g(:))) / max(max(g(:)) - min(g(:)), eps);
    tiles{k} = repmat(kron(g, ones(zoom)), [1 1 3]);
    tiles{count + k} = picture_canvas(template.deformed{k}, zoom, top);
  end
  imwrite(picture_tiles(tiles, count, 6), file_name);
end

function write_crops_picture(file_name, template, bank, testPos, scorePos, testNeg, Rneg, scoreNeg, negX, negY, threshold, f)
  % Eight held-out faces and eight non-faces, each with the template
  % re-fitted at its detected position; green frame: score above the
  % threshold (a face), red: below.
  zoom = 3;
  n = min([8, numel(testPos), numel(testNeg)]);
  Rpos = image_responses(testPos(1:n), bank);
  [~, posX, posY] = score_images(Rpos, template, f);
  canvPos = render_fits(Rpos, template, bank, posX, posY);
  canvNeg = render_fits(Rneg(1:n, :), template, bank, negX(1:n), negY(1:n));
  tiles = cell(1, 2 * n);
  frames = zeros(2 * n, 3);
  for k = 1:n
    tiles{k} = picture_overlay(testPos{k}, canvPos{k}, zoom);
    tiles{n + k} = picture_overlay(testNeg{k}, canvNeg{k}, zoom);
    frames(k, :) = verdict_colour(scorePos(k) > threshold);
    frames(n + k, :) = verdict_colour(scoreNeg(k) > threshold);
  end
  imwrite(picture_tiles(tiles, n, 8, frames), file_name);
end

function c = verdict_colour(is_face)
  if is_face
    c = [0 0.75 0];
  else
    c = [0.9 0 0];
  end
end

function [hitRate, falseAlarms, found] = detect_in_scene(file_name, template, bank, photos, faces, threshold, side, seed)
  % Paste up to six held-out faces into a photograph, score the template at
  % every position, keep the peaks above the threshold (no two closer than
  % half a face), and draw each detection re-fitted.
  scene = photos{1};
  scene = resize_image(scene, 2 * side + 40, 4 * side + 40);
  [X, Y] = size(scene);
  count = min(6, numel(faces));
  spots = zeros(count, 2);
  blend = blend_window(side);
  rand('state', seed + 2); %#ok<RAND>
  for k = 1:count
    r = floor((k - 1) / 3);
    c = mod(k - 1, 3);
    x0 = 10 + r * (side + 20) + floor(rand() * 8);
    y0 = 10 + c * (side + 10 + floor(side / 3)) + floor(rand() * 8);
    face = faces{k};
    patch = scene(x0 + (1:side), y0 + (1:side));
    % The face takes the scene's contrast and the local brightness.
    face = (face - mean(face(:))) / max(std(face(:)), eps) * std(scene(:)) + mean(patch(:));
    scene(x0 + (1:side), y0 + (1:side)) = blend .* face + (1 - blend) .* patch;
    spots(k, :) = [x0 + template.refX, y0 + template.refY];
  end
  R = image_responses({scene}, bank);
  % Search everywhere a reference position may lie (match_score keeps the
  % region inside the scene; elements that fall outside count their
  % offset only).
  [~, ~, ~, scoreMaps] = score_images(R, template, 0.5 - 1 / min(X, Y));
  score = double(scoreMaps{1});
  score(isnan(score)) = -Inf;
  % Greedy peaks: best first, then suppress a neighbourhood of half a face.
  peaks = zeros(0, 3);
  radius = side / 2;
  [xx, yy] = ndgrid(1:X, 1:Y);
  while true
    [best, k] = max(score(:));
    if ~(best > threshold)
      break;
    end
    [px, py] = ind2sub([X Y], k);
    peaks(end + 1, :) = [px, py, best]; %#ok<AGROW>
    score((xx - px).^2 + (yy - py).^2 < radius^2) = -Inf;
  end
  hit = false(count, 1);
  falseAlarms = 0;
  for p = 1:size(peaks, 1)
    d = sqrt(sum((spots - repmat(peaks(p, 1:2), count, 1)).^2, 2));
    [dmin, j] = min(d);
    if dmin <= side / 4 && ~hit(j)
      hit(j) = true;
    else
      falseAlarms = falseAlarms + 1;
    end
  end
  found = sum(hit);
  hitRate = found / count;
  % Picture: the scene, every detection's re-fitted template in green
  % (true) or red (false alarm).
  canvas = zeros(X, Y);
  good = zeros(X, Y);
  for p = 1:size(peaks, 1)
    c = render_fits(R, template, bank, peaks(p, 1), peaks(p, 2));
    d = sqrt(sum((spots - repmat(peaks(p, 1:2), count, 1)).^2, 2));
    if min(d) <= side / 4
      good = max(good, double(c{1}));
    else
      canvas = max(canvas, double(c{1}));
    end
  end
  zoom = 3;
  top = max([good(:); canvas(:); eps]);
  rgb = picture_overlay(scene, good / top, zoom, [0 0.9 0]);
  a = kron(min(canvas / top, 1) .^ 0.7, ones(zoom));
  red = [1 0.1 0.1];
  for ch = 1:3
    rgb(:, :, ch) = rgb(:, :, ch) .* (1 - a) + red(ch) * a;
  end
  imwrite(rgb, file_name);
end

function w = blend_window(side)
  % 1 inside, falling smoothly to 0 over the outer eighth of each side.
  ramp = min(1, min((1:side) - 0.5, side + 0.5 - (1:side)) / (side / 8));
  ramp = 0.5 - 0.5 * cos(pi * ramp);
  w = ramp' * ramp;
end
