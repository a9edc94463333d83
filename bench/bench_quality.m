function results = bench_quality(varargin)
%BENCH_QUALITY  Our detector beside a HOG detector trained on the same examples, and a Haar cascade.
%   RESULTS = BENCH_QUALITY() measures three detectors on the same images
%   in one run and prints a Markdown table of their figures:
%     template  TEMPLATE_DETECT with the model TEMPLATE_LEARN gives, learned
%               as the main job learns it (RUN_PIPELINE: its 50 training
%               faces, its background photographs), at the default
%               threshold, over the main job's three angles
%     dlib HOG  dlib's fhog sliding-window detector, trained by its
%               structural-SVM recipe (bench/peers/hog_peer.cpp, built
%               here against Debian's libdlib-dev) on exactly the same
%               examples and their mirror images, with the same background
%               photographs as negative images; its default threshold 0
%     Haar      OpenCV's pretrained frontal-face cascade at its defaults
%               (bench/peers/haar_peer.py): a ceiling for the face sets,
%               trained on far more faces than ours; not run on coins
%   on these sets:
%     main      the main job's scenes, made by RUN_PIPELINE itself (its
%               held-out faces blended into six packaged photographs)
%     dev       development scenes: held-out faces (never trained on)
%               blended in the same way (BLEND_SCENE) into six other
%               photographs (retina, clock, cells, microaneurysms, phantom,
%               horse), another seed, two scenes per photograph
%     astronaut the packaged astronaut photograph, one real face
%     no faces  photographs without faces: a blank one, a flat one holding
%               a square one grey level brighter, a smooth gradient, and
%               the six development photographs without faces
%     coins     8 examples of 48 x 48 cropped from coins.png; both trained
%               detectors learn them with the main job's background
%               photographs less coins.png; detection on coins.png whole,
%               and on copies scaled 0.7 and 1.5 (boxes scaled); the boxes
%               of all 24 coins come from bench/peers/coin_boxes.py
%     no coins  the same photographs without faces (none holds a coin)
%   For each detector and set: average precision at IoU >= 0.5 over all
%   its ranked detections (template: every window, 'threshold' -Inf; dlib:
%   every window scoring above -1; Haar: its detections ranked by their
%   weight at the cascade's last stage), precision, recall and detections
%   per image at the detector's default threshold, recall at one false
%   alarm per image, and seconds per image (each detector's own timing of
%   its detection call, as the user sees it: ours with its three angles,
%   dlib's with its upsampling, all on one thread; pin the run with
%   taskset to time one core).
%
%   BENCH_QUALITY('name', value, ...) sets:
%     outDir      folder of the scenes, the detectors' files, the table
%                 (bench_quality.md) and the figures (bench_quality.csv)
%                 (default ./bench_quality_out)
%     quick       a short run for development: 2 main scenes, 6
%                 development scenes, coins whole only (false)
%     mainScenes  the main job's scenes used, 0 to 6 (6)
%     devScenes   development scenes (12)
%     sets        which sets to run: any of 'main', 'dev', 'astronaut',
%                 'nofaces', 'coins', 'nocoins' (all)
%     detectors   any of 'template', 'hog', 'haar' (all)
%     angles      TEMPLATE_DETECT's 'rotations' ([] : the main job's
%                 [-1 0 1] * pi / O)
%     hogRank     dlib windows scoring above this are ranked for AP (-1)
%     hogOptions  cell of HOG_PEER_TRAIN options ({}: C 5, epsilon 0.01)
%     devSeed     seed of the development scenes (200)
%
%   Example (from the repository root, after the build):
%     octave-cli --no-history --eval "addpath('build/mex', 'pipeline', 'bench'); bench_quality('outDir', '/tmp/bq')"
%
%   A benchmark, not a test: it asserts nothing.
%
%   See also RUN_PIPELINE, TEMPLATE_LEARN, TEMPLATE_DETECT, BENCH_DETECT.
  here = fileparts(mfilename('fullpath'));
  root = fullfile(here, '..');
  addpath(fullfile(root, 'pipeline'), fullfile(root, 'pipeline', 'private'), fullfile(here, 'peers'));
  opts = struct('outDir', fullfile(pwd, 'bench_quality_out'), 'quick', false, 'mainScenes', 6, ...
                'devScenes', 12, 'sets', {{'main', 'dev', 'astronaut', 'nofaces', 'coins', 'nocoins'}}, ...
                'detectors', {{'template', 'hog', 'haar'}}, 'angles', [], 'hogRank', -1, ...
                'hogOptions', {{}}, 'devSeed', 200);
  for k = 1:2:numel(varargin)
    if ~isfield(opts, varargin{k})
      error('bench_quality:unknownOption', 'bench_quality: unknown option %s', varargin{k});
    end
    opts.(varargin{k}) = varargin{k + 1};
  end
  coinScales = [1 0.7 1.5];
  if opts.quick
    opts.mainScenes = min(opts.mainScenes, 2);
    opts.devScenes = min(opts.devScenes, 6);
    coinScales = 1;
  end
  if ~exist(opts.outDir, 'dir')
    mkdir(opts.outDir);
  end
  wants = @(s) any(strcmp(opts.sets, s));
  runs = @(d) any(strcmp(opts.detectors, d));
  clock0 = tic;
  d = default_data_dir();
  exe = '';
  if runs('hog')
    exe = hog_peer_build();
  end

  % The main job: its model and its scenes, made by its own code.
  t = tic;
  state = warning('off', 'all');             % the PNG reader's colour-profile chatter
  job = run_pipeline('outDir', fullfile(opts.outDir, 'main'), 'scenes', opts.mainScenes, 'cascade', false, 'verbose', false);
  warning(state);
  model = job.model;
  angles = opts.angles;
  if isempty(angles)
    angles = [-1 0 1] * pi / model.O;
  end
  split = face_split(d, job.options.trainFaces, job.options.seed);   % the faces the main job learned from
  examples = crop_cells(split.faces, split.trainIdx);
  held = crop_cells(split.faces, split.testIdx);
  say('main job: model of %d elements, threshold %.2f, main-scene AP %.3f by its own count (%.1f s)', ...
      model.K, model.threshold, job.ap, toc(t));
  hogFaces = '';
  if runs('hog')
    t = tic;
    hogFaces = hog_peer_train(exe, examples, split.background, fullfile(opts.outDir, 'hog_faces'), opts.hogOptions{:});
    say('dlib HOG peer trained on the same %d faces and mirror images, %d background photographs (%.1f s)', ...
        numel(examples), numel(split.background), toc(t));
  end

  sets = struct('name', {}, 'files', {}, 'truth', {}, 'kind', {}, 'key', {});
  if wants('main')
    [files, truth] = main_scenes(fullfile(opts.outDir, 'main', 'scenes'), opts.mainScenes);
    sets(end + 1) = struct('name', sprintf('main job''s scenes (%d)', numel(files)), 'files', {files}, 'truth', {truth}, 'kind', 'faces', 'key', 'main');
  end
  devNames = {'retina.jpg', 'clock_motion.png', 'cell.png', 'microaneurysms.png', 'phantom.png', 'horse.png'};
  if wants('dev')
    folder = fullfile(opts.outDir, 'dev');
    mkdir_if(folder);
    rand('state', opts.devSeed); %#ok<RAND>
    files = cell(1, opts.devScenes);
    truth = files;
    for k = 1:opts.devScenes
      name = devNames{mod(k - 1, numel(devNames)) + 1};
      [scene, truth{k}] = blend_scene(load_photo(d, name), held, 3, model.size(1), 480);
      files{k} = fullfile(folder, sprintf('dev%02d.png', k));
      imwrite(uint8(round(scene * 255)), files{k});
    end
    write_truth(fullfile(folder, 'truth.csv'), files, truth);
    sets(end + 1) = struct('name', sprintf('development scenes (%d)', numel(files)), 'files', {files}, 'truth', {truth}, 'kind', 'faces', 'key', 'dev');
  end
  if wants('astronaut')
    sets(end + 1) = struct('name', 'astronaut', 'files', {{fullfile(d, 'astronaut.png')}}, 'truth', {{[180 66 92 96]}}, 'kind', 'faces', 'key', 'astronaut');
  end
  free = {};
  if wants('nofaces') || wants('nocoins')
    free = object_free(fullfile(opts.outDir, 'free'), d, devNames);
  end
  if wants('nofaces')
    sets(end + 1) = struct('name', sprintf('photographs without faces (%d)', numel(free)), 'files', {free}, ...
                           'truth', {repmat({zeros(0, 4)}, 1, numel(free))}, 'kind', 'faces', 'key', 'nofaces');
  end

  coinModel = [];
  hogCoins = '';
  if wants('coins') || wants('nocoins')
    t = tic;
    coinFile = fullfile(d, 'coins.png');
    state = warning('off', 'all');
    coins = double(imread(coinFile)) / 255;
    warning(state);
    boxes = coin_truth(here, coinFile);
    chosen = coin_examples(boxes);
    coinCrops = cell(1, numel(chosen));
    for k = 1:numel(chosen)
      b = boxes(chosen(k), :);
      r0 = round(b(2) + b(4) / 2 - 24); c0 = round(b(1) + b(3) / 2 - 24);
      coinCrops{k} = coins(r0 + (1:48), c0 + (1:48));
    end
    % The main job's background photographs less the one the coins come from.
    keep = cellfun(@(p) ~isequal(size(p), size(coins)) || ~isequal(double(p(:, :, 1)) / 255, coins), split.background);
    coinBackground = split.background(keep);
    coinModel = template_learn(coinCrops, 'background', coinBackground);
    say('coins: %d boxes, 8 examples of 48 x 48, template threshold %.2f, %d background photographs (%.1f s)', ...
        size(boxes, 1), coinModel.threshold, numel(coinBackground), toc(t));
    if runs('hog')
      hogCoins = hog_peer_train(exe, coinCrops, coinBackground, fullfile(opts.outDir, 'hog_coins'), opts.hogOptions{:});
    end
    if wants('coins')
      folder = fullfile(opts.outDir, 'coins');
      mkdir_if(folder);
      for s = coinScales
        if s == 1
          file = coinFile;
          truth = boxes;
        else
          target = round(size(coins) * s);
          img = full(resample_matrix(target(1), size(coins, 1), 0, target(1)) * coins * ...
                     resample_matrix(target(2), size(coins, 2), 0, target(2)).');
          file = fullfile(folder, sprintf('coins_x%.1f.png', s));
          imwrite(uint8(round(min(1, max(0, img)) * 255)), file);
          % Pixel edges scale about the image's edge: e -> s (e - 0.5) + 0.5.
          truth = [s * (boxes(:, 1:2) - 0.5) + 0.5, s * boxes(:, 3:4)];
        end
        sets(end + 1) = struct('name', sprintf('coins.png x %.1f', s), 'files', {{file}}, 'truth', {{truth}}, 'kind', 'coins', ...
                               'key', sprintf('coins%.1f', s)); %#ok<AGROW>
      end
    end
    if wants('nocoins')
      sets(end + 1) = struct('name', sprintf('photographs without coins (%d)', numel(free)), 'files', {free}, ...
                             'truth', {repmat({zeros(0, 4)}, 1, numel(free))}, 'kind', 'coins', 'key', 'nocoins');
    end
  end

  % Every detector on every set.
  rows = struct('set', {}, 'detector', {}, 'figures', {}, 'seconds', {}, 'key', {}, 'who', {});
  for k = 1:numel(sets)
    S = sets(k);
    if strcmp(S.kind, 'faces')
      m = model; hog = hogFaces;
    else
      m = coinModel; hog = hogCoins;
    end
    if runs('template')
      dets = cell(1, numel(S.files));
      seconds = zeros(1, numel(S.files));
      for i = 1:numel(S.files)
        img = read_image(S.files{i});
        t1 = tic;
        dets{i} = template_detect(m, img, 'rotations', angles, 'threshold', -Inf);
        seconds(i) = toc(t1);
      end
      rows(end + 1) = row(S, 'template', sprintf('template (%d angles)', numel(angles)), peer_figures(dets, S.truth, m.threshold), seconds); %#ok<AGROW>
    end
    if runs('hog')
      [dets, seconds] = hog_peer_detect(exe, hog, S.files, 'threshold', opts.hogRank, 'max', 50);
      rows(end + 1) = row(S, 'hog', 'dlib HOG, same examples', peer_figures(dets, S.truth, 0), seconds); %#ok<AGROW>
    end
    if runs('haar') && strcmp(S.kind, 'faces')
      [dets, seconds] = haar_peer_detect(S.files);
      rows(end + 1) = row(S, 'haar', 'OpenCV Haar (pretrained)', peer_figures(dets, S.truth, -Inf), seconds); %#ok<AGROW>
    end
    say('%s: done (%.0f s so far)', S.name, toc(clock0));
  end

  % The astronaut at the template's true defaults (one angle, its threshold).
  astro = struct();
  if wants('astronaut') && runs('template')
    state = warning('off', 'all');
    img = imread(fullfile(d, 'astronaut.png'));
    warning(state);
    dd = template_detect(model, img);
    iou = box_overlap(dd(:, 1:4), [180 66 92 96]);
    astro.count = size(dd, 1);
    astro.first = ~isempty(iou) && iou(1) >= 0.5;
    astro.found = any(iou >= 0.5);
  end

  table = [markdown(rows, astro), char(10), char(10), goals(rows, astro)];
  printf('\n%s\n', table);
  fid = fopen(fullfile(opts.outDir, 'bench_quality.md'), 'w');
  fprintf(fid, '%s\n', table);
  fclose(fid);
  write_csv(fullfile(opts.outDir, 'bench_quality.csv'), rows);
  say('table: %s; figures: %s; done in %.0f s', fullfile(opts.outDir, 'bench_quality.md'), ...
      fullfile(opts.outDir, 'bench_quality.csv'), toc(clock0));
  if nargout > 0
    results = struct('rows', rows, 'astronaut', astro, 'model', model, 'coinModel', coinModel, 'table', table);
  end
end

function say(varargin)
  fprintf([varargin{1} '\n'], varargin{2:end});
  fflush(stdout);
end

function mkdir_if(folder)
  if ~exist(folder, 'dir')
    mkdir(folder);
  end
end

function img = read_image(file)
  state = warning('off', 'all');             % colour-profile chatter of the PNG reader
  img = imread(file);
  warning(state);
end

function r = row(S, who, detector, figures, seconds)
  r = struct('set', S.name, 'detector', detector, 'figures', figures, 'seconds', mean(seconds), 'key', S.key, 'who', who);
end

function [files, truth] = main_scenes(folder, count)
  % The scene files and true boxes that RUN_PIPELINE wrote (truth.csv).
  files = arrayfun(@(k) fullfile(folder, sprintf('scene%d.png', k)), 1:count, 'UniformOutput', false);
  truth = repmat({zeros(0, 4)}, 1, count);
  fid = fopen(fullfile(folder, 'truth.csv'), 'r');
  fgetl(fid);
  line = fgetl(fid);
  while ischar(line)
    parts = strsplit(line, ',');
    i = find(strcmp(files, strjoin(parts(1:end - 4), ',')), 1);
    if ~isempty(i)
      truth{i}(end + 1, :) = str2double(parts(end - 3:end));
    end
    line = fgetl(fid);
  end
  fclose(fid);
end

function write_truth(file, files, truth)
  fid = fopen(file, 'w');
  fprintf(fid, 'file,x,y,width,height\n');
  for k = 1:numel(files)
    for i = 1:size(truth{k}, 1)
      fprintf(fid, '%s,%.2f,%.2f,%.2f,%.2f\n', files{k}, truth{k}(i, :));
    end
  end
  fclose(fid);
end

function files = object_free(folder, d, names)
  % Photographs without faces or coins: blank, flat with a faint square,
  % a smooth gradient, and NAMES resampled as the scenes are (480 long).
  mkdir_if(folder);
  blank = 0.5 * ones(360, 480);
  flat = blank; flat(161:200, 221:260) = 0.5 + 1 / 255;
  [cc, rr] = meshgrid(1:480, 1:360);
  gradient = 0.2 + 0.6 * (cc + rr) / (480 + 360);
  pictures = {blank, flat, gradient};
  labels = {'blank', 'flat_square', 'gradient'};
  for k = 1:numel(names)
    pictures{end + 1} = blend_scene(load_photo(d, names{k}), {zeros(2)}, 0, 1, 480); %#ok<AGROW>
    [~, base] = fileparts(names{k});
    labels{end + 1} = base; %#ok<AGROW>
  end
  files = cell(1, numel(pictures));
  for k = 1:numel(pictures)
    files{k} = fullfile(folder, [labels{k} '.png']);
    imwrite(uint8(round(min(1, max(0, pictures{k})) * 255)), files{k});
  end
end

function boxes = coin_truth(here, file)
  [status, out] = system(sprintf('/usr/bin/python3 "%s" "%s"', fullfile(here, 'peers', 'coin_boxes.py'), file));
  if status ~= 0
    error('bench_quality:coins', 'bench_quality: coin_boxes.py failed: %s', out);
  end
  lines = strsplit(strtrim(out), char(10));
  boxes = cell2mat(cellfun(@(l) str2double(strsplit(l, ',')), lines(2:end)', 'UniformOutput', false));
end

function chosen = coin_examples(boxes)
  % Eight coins whose box fits a 48 x 48 crop (the larger side 42 to 52),
  % spread over the photograph: every other one of those, in reading order.
  fits = find(max(boxes(:, 3:4), [], 2) >= 42 & max(boxes(:, 3:4), [], 2) <= 52);
  chosen = fits(1:min(8, end));
  if numel(fits) > 8
    chosen = fits(round(linspace(1, numel(fits), 8)));
  end
end

function s = number(v, format)
  if isnan(v)
    s = '-';
  else
    s = sprintf(format, v);
  end
end

function t = markdown(rows, astro)
  lines = {'| set | detector | images | objects | AP (IoU >= 0.5) | precision | recall | found | detections per image | recall at 1 false alarm per image | seconds per image |', ...
           '|---|---|---|---|---|---|---|---|---|---|---|'};
  for k = 1:numel(rows)
    f = rows(k).figures;
    found = '';
    if f.objects > 0
      found = sprintf('%d/%d', f.hits, f.objects);
    end
    lines{end + 1} = sprintf('| %s | %s | %d | %d | %s | %s | %s | %s | %s | %s | %s |', rows(k).set, rows(k).detector, ...
                             f.images, f.objects, number(f.ap, '%.3f'), number(f.precision, '%.2f'), number(f.recall, '%.2f'), ...
                             found, number(f.detections, '%.2f'), number(f.recallAt1FA, '%.2f'), number(rows(k).seconds, '%.3f')); %#ok<AGROW>
  end
  lines{end + 1} = '';
  lines{end + 1} = 'Precision, recall, found and detections per image at each detector''s default threshold (template: the model''s; dlib: 0; Haar: its detections). AP ranks every window (template), every window above -1 (dlib), every detection by its last-stage weight (Haar).';
  if isfield(astro, 'count')
    lines{end + 1} = sprintf('Astronaut, template_detect with every default (one angle): %d detections, the face %s.', astro.count, ...
                             pick(astro.first, 'first', pick(astro.found, 'found but not first', 'not found')));
  end
  [~, host] = system('hostname');
  [~, cpu] = system('grep -m1 "model name" /proc/cpuinfo | cut -d: -f2');
  lines{end + 1} = sprintf('Run of %s on %s (%s, cores in sight: %d).', datestr(now, 'yyyy-mm-dd HH:MM'), strtrim(host), strtrim(cpu), nproc());
  t = strjoin(lines, char(10));
end

function s = pick(c, a, b)
  if c
    s = a;
  else
    s = b;
  end
end

function write_csv(file, rows)
  fid = fopen(file, 'w');
  fprintf(fid, 'set,detector,images,objects,ap,precision,recall,hits,detections_per_image,most_detections_in_one_image,recall_at_1fa,seconds_per_image\n');
  for k = 1:numel(rows)
    f = rows(k).figures;
    fprintf(fid, '"%s","%s",%d,%d,%.4f,%.4f,%.4f,%d,%.4f,%d,%.4f,%.4f\n', rows(k).set, rows(k).detector, f.images, f.objects, ...
            f.ap, f.precision, f.recall, f.hits, f.detections, f.mostDetections, f.recallAt1FA, rows(k).seconds);
  end
  fclose(fid);
end

function t = goals(rows, astro)
  % The goals the template detector is measured against, met or missed,
  % in this run: beside the dlib peer on the face scenes, the astronaut,
  % photographs without the object, and coins.
  find_row = @(key, who) rows(strcmp({rows.key}, key) & strcmp({rows.who}, who));
  lines = {'Goals for the template detector, in this run:'};
  for key = {'dev', 'main'}
    ours = find_row(key{1}, 'template');
    peer = find_row(key{1}, 'hog');
    if isempty(ours) || isempty(peer)
      continue;
    end
    a = ours.figures; b = peer.figures;
    lines{end + 1} = goal(sprintf('%s: AP %.3f, at least the dlib peer''s %.3f + 0.05', ours.set, a.ap, b.ap), a.ap - (b.ap + 0.05)); %#ok<AGROW>
    lines{end + 1} = goal(sprintf('%s: precision at the default %s, at least 0.85', ours.set, number(a.precision, '%.2f')), a.precision - 0.85); %#ok<AGROW>
    lines{end + 1} = goal(sprintf('%s: recall at the default %.2f, at least the dlib peer''s %.2f', ours.set, a.recall, b.recall), a.recall - b.recall); %#ok<AGROW>
  end
  if isfield(astro, 'count')
    ok = astro.first && astro.count <= 2;
    lines{end + 1} = sprintf('- astronaut: the face the first detection at the defaults, with at most one other: %s (%d detections, the face %s)', ...
                             pick(ok, 'met', 'missed'), astro.count, pick(astro.first, 'first', pick(astro.found, 'not first', 'not found')));
  end
  for key = {'nofaces', 'nocoins'}
    ours = find_row(key{1}, 'template');
    if ~isempty(ours)
      lines{end + 1} = goal(sprintf('%s: %.2f detections per photograph at the defaults, at most 0.2', ours.set, ours.figures.detections), ...
                            0.2 - ours.figures.detections); %#ok<AGROW>
    end
  end
  for key = {'coins1.0', 'coins0.7', 'coins1.5'}
    ours = find_row(key{1}, 'template');
    if ~isempty(ours)
      f = ours.figures;
      lines{end + 1} = goal(sprintf('%s: %d of %d coins at the defaults, at least %d', ours.set, f.hits, f.objects, ceil(22 / 24 * f.objects)), ...
                            f.hits - ceil(22 / 24 * f.objects)); %#ok<AGROW>
    end
  end
  ours = find_row('nocoins', 'template');
  if ~isempty(ours)
    lines{end + 1} = goal(sprintf('%s: %d false alarms in the worst one at the defaults, at most 1', ours.set, ours.figures.mostDetections), ...
                          1 - ours.figures.mostDetections);
  end
  t = strjoin(lines, char(10));
end

function s = goal(text, margin)
  % MARGIN >= 0: met; otherwise missed by -MARGIN.
  if isnan(margin)
    s = sprintf('- %s: not measured (no detections)', text);
  elseif margin >= 0
    s = sprintf('- %s: met', text);
  else
    s = sprintf('- %s: missed by %.3g', text, -margin);
  end
end
