function result = run_pipeline(varargin)
%RUN_PIPELINE  Learn a face template, score held-out faces, find faces in photographs.
%   RESULT = RUN_PIPELINE() runs the example on the sample data of Debian's
%   python3-skimage package (scripts/packages/main-data.txt) with the public
%   functions TEMPLATE_LEARN, TEMPLATE_DETECT and TEMPLATE_DRAW:
%     1. learns a template from aligned training faces (25 x 25 crops);
%     2. scores held-out faces against non-faces near each crop's centre
%        (ROC AUC);
%     3. blends held-out faces into packaged photographs with feathered
%        borders, at random sizes from 0.6 to 1.6 of the model and random
%        angles within +-20 degrees, detects them, and reports precision
%        and recall at the model's threshold and the average precision at
%        IoU >= 0.5;
%     4. detects in the packaged astronaut photograph: is its face the
%        best of all windows, and does it clear the model's threshold?
%     5. runs the frontal-face LBP cascade of the same package on the same
%        photographs (examples/cascade_reference.py, by /usr/bin/python3)
%        and prints its figures beside ours;
%     6. writes pictures of the detections (TEMPLATE_DRAW): those above the
%        threshold in the scenes, the three best windows on the astronaut.
%
%   RUN_PIPELINE('name', value, ...) or RUN_PIPELINE(OPTS) sets:
%     'dataDir'            folder of lfw_subset.npy and the photographs
%                          (default '': the environment variable
%                          PIPELINE_DATA_DIR when set, else the data
%                          folder of Debian's python3-skimage package)
%     'outDir'             folder of the pictures and scenes
%                          (./pipeline_out); it must be writable, which is
%                          checked first
%     'orientations'       the template's O, as TEMPLATE_LEARN takes it (8)
%     'elements'           its K (60)
%     'positionShift'      its L (2)
%     'orientationShift'   its S (1)
%     'halfSize'           its h, at most 20 (6); the 75 x 75 working
%                          size needs 2 L + 2 h + 3 <= 75
%     'trainFaces'         faces to learn from, 2 to 99 (50; the others
%                          are held out)
%     'testFaces'          at most this many held-out faces are scored (Inf)
%     'testNonfaces'       at most this many non-faces are scored (Inf)
%     'backgroundPatches'  patches for the calibration (48)
%     'scenes'             photographs with faces blended in, 0 to 6 (6)
%     'facesPerScene'      faces blended into each, 1 to 4 (3)
%     'cascade'            also run the LBP cascade (true)
%     'seed'               seed of the split, the patches and the scenes (1)
%     'verbose'            print the stages and the table (true)
%
%   RESULT is a struct with the model, the AUC, the scene figures (ours and
%   the cascade's), the astronaut result, the timings and the pictures.
%
%   Example (from the repository root, after building build/mex):
%     addpath build/mex pipeline
%     r = run_pipeline('outDir', '/tmp/faces', 'elements', 40);
%
%   Errors (run_pipeline:<reason>): unknownOption, badOptions, badOption
%   (an option of the wrong type or range), outDirNotWritable, noData.
%
%   See also TEMPLATE_LEARN, TEMPLATE_DETECT, TEMPLATE_DRAW.
  here = fileparts(mfilename('fullpath'));
  opts = checked_options('run_pipeline', pipeline_options(), varargin);
  if isempty(opts.dataDir)
    opts.dataDir = default_data_dir();
  end
  % 75 x 75 working size: the crops are enlarged 3 times.
  if 2 * opts.positionShift + 2 * opts.halfSize + 3 > 75
    error('run_pipeline:badOption', 'run_pipeline: positionShift %d and halfSize %d leave no room in the 75 x 75 working size (2 L + 2 h + 3 <= 75)', ...
          opts.positionShift, opts.halfSize);
  end
  if opts.orientationShift > opts.orientations
    error('run_pipeline:badOption', 'run_pipeline: orientationShift must not exceed orientations');
  end
  check_writable(opts.outDir);
  if ~exist(fullfile(opts.dataDir, 'lfw_subset.npy'), 'file')
    error('run_pipeline:noData', 'run_pipeline: %s holds no lfw_subset.npy; install the package of scripts/packages/main-data.txt', opts.dataDir);
  end
  say = @(varargin) report(opts.verbose, varargin{:});
  clock0 = tic;

  % 1. Learning from the training faces.
  t = tic;
  split = face_split(opts.dataDir, opts.trainFaces, opts.seed);
  faces = split.faces;
  nonfaces = split.nonfaces;
  trainIdx = split.trainIdx;
  testIdx = split.testIdx(1:min(end, opts.testFaces));
  negIdx = 1:min(size(nonfaces, 3), opts.testNonfaces);
  crops = @crop_cells;
  background = split.background;
  model = template_learn(crops(faces, trainIdx), 'orientations', opts.orientations, 'elements', opts.elements, ...
                         'positionShift', opts.positionShift, 'orientationShift', opts.orientationShift, ...
                         'halfSize', opts.halfSize, 'background', background, ...
                         'backgroundPatches', opts.backgroundPatches, 'seed', opts.seed);
  timing.learning = toc(t);
  say('[1/5] learned %d elements from %d faces (and their mirror images), %d x %d, threshold %.1f (%.1f s)', ...
      model.K, numel(trainIdx), model.size(1), model.size(2), model.threshold, timing.learning);

  % 2. Held-out faces against non-faces, each scored near its centre.
  t = tic;
  scorePos = score_crops(model, crops(faces, testIdx));
  scoreNeg = score_crops(model, crops(nonfaces, negIdx));
  auc = roc_auc(scorePos, scoreNeg);
  timing.scoring = toc(t);
  say('[2/5] ROC AUC %.3f: %d held-out faces (%.1f +- %.1f) against %d non-faces (%.1f +- %.1f) (%.1f s)', ...
      auc, numel(scorePos), mean(scorePos), std(scorePos), numel(scoreNeg), mean(scoreNeg), std(scoreNeg), timing.scoring);

  % 3. Scenes: held-out faces blended into photographs.
  t = tic;
  sceneDir = fullfile(opts.outDir, 'scenes');
  if ~exist(sceneDir, 'dir')
    mkdir(sceneDir);
  end
  photos = {'coffee.png', 'chelsea.png', 'rocket.jpg', 'motorcycle_left.png', 'hubble_deep_field.jpg', 'ihc.png'};
  photos = photos(1:opts.scenes);
  rand('state', opts.seed + 3); %#ok<RAND>
  sceneFiles = cell(1, numel(photos));
  truth = cell(1, numel(photos));
  ours = cell(1, numel(photos));
  oursTime = zeros(1, numel(photos));
  pool = crops(faces, testIdx);
  for k = 1:numel(photos)
    [scene, truth{k}] = blend_scene(load_photo(opts.dataDir, photos{k}), pool, opts.facesPerScene, model.size(1), 480);
    sceneFiles{k} = fullfile(sceneDir, sprintf('scene%d.png', k));
    imwrite(uint8(round(scene * 255)), sceneFiles{k});
    t1 = tic;
    % Every window ranked (no threshold) for the precision-recall curve;
    % the threshold then sets the operating point.
    ours{k} = template_detect(model, imread(sceneFiles{k}), 'rotations', [-1 0 1] * pi / model.O, ...
                              'threshold', -Inf);
    oursTime(k) = toc(t1);
  end
  % The true boxes, one line per face, for whoever runs a detector on the scenes.
  fid = fopen(fullfile(sceneDir, 'truth.csv'), 'w');
  fprintf(fid, 'file,x,y,width,height\n');
  for k = 1:numel(sceneFiles)
    for i = 1:size(truth{k}, 1)
      fprintf(fid, '%s,%.2f,%.2f,%.2f,%.2f\n', sceneFiles{k}, truth{k}(i, :));
    end
  end
  fclose(fid);
  [oursP, oursR, oursAP] = pr_figures(ours, truth, model.threshold);
  timing.scenes = toc(t);
  say('[3/5] %d scenes, %d faces: precision %.2f, recall %.2f at the threshold, AP %.3f (%.1f s)', ...
      numel(photos), sum(cellfun(@(g) size(g, 1), truth)), oursP, oursR, oursAP, timing.scenes);

  % 4. The astronaut photograph: one real face at an unknown scale.
  astroFile = fullfile(opts.dataDir, 'astronaut.png');
  astro = template_read_image(astroFile);
  astroTruth = [180 66 92 96];               % the face, eyebrows to chin
  % Is the face the best of all the photograph's windows, and does it clear
  % the model's threshold (what a call with the defaults returns)? Timed
  % as a user calls it, with the defaults.
  % The first call also makes the kernels' spectra, so the second is timed.
  astroDets = template_detect(model, astro, 'threshold', -Inf);
  [~, info] = template_detect(model, astro);
  astroRank = find(box_overlap(astroDets(:, 1:4), astroTruth) >= 0.5, 1);
  astroScore = NaN;
  if ~isempty(astroRank)
    astroScore = astroDets(astroRank, 7);
  end
  astroAbove = sum(astroDets(:, 7) > model.threshold);
  astroFound = astroScore > model.threshold;
  say('[4/5] astronaut: the face is window %s of %d (score %.2f), %s the threshold %.2f (%d detections above it); %.2f s (scoring %.2f, candidates %.2f)', ...
      rank_text(astroRank), size(astroDets, 1), astroScore, pick(astroFound, 'above', 'below'), model.threshold, astroAbove, ...
      info.total, info.scoring, info.candidates);

  % 5. The LBP cascade on the same photographs.
  cascade = struct('precision', NaN, 'recall', NaN, 'ap', NaN, 'astroRank', [], 'time', NaN, 'sceneTime', NaN);
  if opts.cascade
    t = tic;
    [boxes, seconds] = run_cascade(here, [sceneFiles, {astroFile}]);
    scored = cellfun(@(b) [b, zeros(size(b, 1), 2), ones(size(b, 1), 1)], boxes(1:end - 1), 'UniformOutput', false);
    [cascade.precision, cascade.recall, cascade.ap] = pr_figures(scored, truth, 0.5);
    cascade.astroRank = find(box_overlap(boxes{end}, astroTruth) >= 0.5, 1);
    cascade.astroCount = size(boxes{end}, 1);
    cascade.time = seconds(end);
    cascade.sceneTime = mean(seconds(1:end - 1));
    say('[5/5] LBP cascade: precision %.2f, recall %.2f, AP %.3f; astronaut face: detection %s of %d (%.1f s)', ...
        cascade.precision, cascade.recall, cascade.ap, rank_text(cascade.astroRank), cascade.astroCount, toc(t));
  end

  % Pictures.
  files.astronaut = fullfile(opts.outDir, 'detections_astronaut.png');
  imwrite(template_draw(model, astro, astroDets(1:min(3, end), :)), files.astronaut);
  files.scenes = fullfile(opts.outDir, 'detections_scenes.png');
  tiles = cell(1, numel(sceneFiles));
  for k = 1:numel(sceneFiles)
    d = ours{k};
    d = d(d(:, 7) > model.threshold, :);
    tiles{k} = template_draw(model, imread(sceneFiles{k}), d);
  end
  if ~isempty(tiles)
    imwrite(picture_tiles(tiles, min(3, numel(tiles)), 8), files.scenes);
  end
  files.template = fullfile(opts.outDir, 'template.png');
  imwrite(picture_canvas(model.common, 4), files.template);

  timing.total = toc(clock0);
  say('');
  say('%-26s %10s %10s', '', 'template', 'cascade');
  say('%-26s %10.2f %10.2f', 'scenes: precision', oursP, cascade.precision);
  say('%-26s %10.2f %10.2f', 'scenes: recall', oursR, cascade.recall);
  say('%-26s %10.3f %10.3f', 'scenes: AP at IoU >= 0.5', oursAP, cascade.ap);
  say('%-26s %10s %10s', 'astronaut: face rank', rank_text(astroRank), rank_text(cascade.astroRank));   % ours among all windows
  say('%-26s %10s %10s', 'astronaut: face detected', pick(astroFound, 'yes', 'no'), pick(~isempty(cascade.astroRank), 'yes', 'no'));   % ours at the threshold
  say('%-26s %10.2f %10.2f', 'seconds per scene', mean(oursTime), cascade.sceneTime);
  say('%-26s %10.2f %10.2f', 'seconds, astronaut 512^2', info.total, cascade.time);
  say('(template: 3 angles on the scenes, 1 on the astronaut, precision, recall and detected at the threshold %.2f, ranks among all windows; the cascade gives no scores, so its AP is precision x recall and its rank is its order)', model.threshold);
  say('pictures: %s, %s, %s; done in %.1f s', files.astronaut, files.scenes, files.template, timing.total);
  if nargout == 0
    return;
  end
  result = struct('model', model, 'auc', auc, 'scorePos', scorePos, 'scoreNeg', scoreNeg, ...
                  'trainIdx', trainIdx, 'testIdx', testIdx, 'precision', oursP, 'recall', oursR, 'ap', oursAP, ...
                  'astronautRank', astroRank, 'astronautScore', astroScore, 'astronautFound', astroFound, 'astronautInfo', info, 'cascade', cascade, ...
                  'timing', timing, 'files', files, 'options', opts);
end

function report(verbose, varargin)
  if verbose
    fprintf([varargin{1} '\n'], varargin{2:end});
    if exist('OCTAVE_VERSION', 'builtin')
      fflush(stdout);                        % lines appear as the stages end
    end
  end
end

function s = pick(condition, yes, no)
  if condition
    s = yes;
  else
    s = no;
  end
end

function s = rank_text(k)
  if isempty(k)
    s = 'missed';
  else
    s = sprintf('%d', k);
  end
end

function check_writable(folder)
  if ~exist(folder, 'dir')
    [ok, msg] = mkdir(folder);
    if ~ok
      error('run_pipeline:outDirNotWritable', 'run_pipeline: cannot make the output folder %s: %s', folder, msg);
    end
  end
  probe = [tempname(folder) '.probe'];
  fid = fopen(probe, 'w');
  if fid < 0
    error('run_pipeline:outDirNotWritable', 'run_pipeline: cannot write in the output folder %s', folder);
  end
  fclose(fid);
  delete(probe);
end

function s = score_crops(model, images)
  % Each crop at the working size, scored within 10% of its centre.
  X = model.size(1); Y = model.size(2);
  grown = cellfun(@(im) full(resample_matrix(X, size(im, 1), 0, X) * im * resample_matrix(Y, size(im, 2), 0, Y).'), ...
                  images, 'UniformOutput', false);
  bank = filter_bank(model.O, model.h);
  t = struct('K', model.K, 'L', model.L, 'S', model.S, 'orientation', model.orientation, ...
             'dx', model.x - model.refX, 'dy', model.y - model.refY, 'weight', model.weight, 'offset', model.offset);
  s = double(score_images(image_responses(grown, bank), t, 0.1));
end

function [precision, recall, ap] = pr_figures(dets, truth, threshold)
  % Detections (rows [x y w h angle scale score], one cell per scene)
  % against true boxes: each detection, best first over all scenes, is a
  % hit if its IoU with a face not yet hit is >= 0.5. Precision and recall
  % count the detections above THRESHOLD; AP is the area under the
  % precision-recall curve of all of them, precision taken as the best at
  % that recall or beyond.
  [score, hit, total] = match_detections(dets, truth);
  rows = [score, hit];
  above = rows(:, 1) > threshold;
  precision = sum(rows(above, 2)) / max(1, sum(above));
  recall = sum(rows(above, 2)) / max(1, total);
  [~, order] = sort(-rows(:, 1));
  hits = rows(order, 2);
  tp = cumsum(hits);
  p = tp ./ (1:numel(hits))';
  r = tp / max(1, total);
  % Ties in score (the cascade's) form one point of the curve.
  [~, last] = unique(-rows(order, 1), 'last');
  p = p(last); r = r(last);
  p = flipud(cummax(flipud(p)));
  ap = sum(diff([0; r]) .* p);
end

function [boxes, seconds] = run_cascade(here, files)
  % Boxes of the LBP cascade (one cell per file) and its seconds per file.
  script = fullfile(here, '..', 'examples', 'cascade_reference.py');
  command = sprintf('/usr/bin/python3 %s %s 2>&1', shell_quoted(script), strjoin(cellfun(@shell_quoted, files, 'UniformOutput', false), ' '));
  [status, out] = system(command);
  if status ~= 0
    error('run_pipeline:cascade', 'run_pipeline: the cascade failed: %s', out);
  end
  lines = strsplit(strtrim(out), char(10));
  boxes = repmat({zeros(0, 4)}, 1, numel(files));
  seconds = zeros(1, numel(files));
  for k = 2:numel(lines)
    parts = strsplit(lines{k}, ',', 'CollapseDelimiters', false);   % a file without boxes has empty fields
    i = find(strcmp(files, strjoin(parts(1:end - 5), ',')), 1);
    if isempty(i)
      continue;
    end
    seconds(i) = str2double(parts{end});
    b = str2double(parts(end - 4:end - 1));
    if all(isfinite(b))
      boxes{i}(end + 1, :) = b;
    end
  end
end
