function bench_detect(varargin)
%BENCH_DETECT  Seconds and memory of TEMPLATE_DETECT by photograph size and thread count, beside the dlib peer.
%   BENCH_DETECT('name', value, ...) learns the main job's face template
%   (50 training faces of the sample data) and times TEMPLATE_DETECT with
%   its defaults (the default pyramid, one angle) on the packaged 512 x 512
%   astronaut photograph and on larger 4 : 3 photographs, each a mosaic of
%   packaged photographs resampled into cells of about 640 pixels, at every
%   KERNELS_THREADS of 'threads'. Every run is a fresh octave-cli process,
%   so its peak resident memory (VmHWM) is that run's own; the astronaut
%   is timed 'runs' times after one warm-up (the median is printed), a
%   larger photograph 'largeRuns' times, with a warm-up when that is more
%   than one.
%
%   The dlib HOG peer (bench/peers/hog_peer.cpp, Debian's libdlib-dev of
%   scripts/packages/test-peers.txt), trained on the same faces, mirror
%   images and background photographs as BENCH_QUALITY trains it, runs on
%   the same files in the same run, on one thread: it is the baseline of
%   the ratios. It runs at the upsampling it was trained with ("2up":
%   objects from 20 pixels; up to 'peerTrainedUpTo' Mpx, as its memory
%   grows 16 times the pixels) and at one ("1up": objects from 40 pixels,
%   about the default pyramid's smallest object), the median of 5
%   detections up to 3 Mpx, one beyond.
%
%   One table is printed, a row as each run finishes, the sizes in
%   increasing order: seconds, peak MB, the number of detections, whether
%   DETS equals (ISEQUAL) that of the first thread count, the seconds over
%   the peer's, over the first thread count's, and over the astronaut's
%   at the same thread count times the ratio of the pixels ("x linear":
%   1 when the time grows as the pixels), and the stages' seconds of the
%   last call. Detections that differ between thread counts are a fault:
%   the rows that differ are printed under the row and in the summary.
%
%   Options:
%     'sizes'            megapixels of the photographs, 0 for the packaged
%                        512 x 512 astronaut ([0 3 12 50])
%     'threads'          KERNELS_THREADS of the runs ([1 2 4 8])
%     'runs'             timed calls on the astronaut (5)
%     'largeRuns'        timed calls on a larger photograph (1)
%     'peer'             time the dlib peer (true)
%     'peerTrainedUpTo'  largest photograph (Mpx) the peer runs at its
%                        trained upsampling on (12)
%     'tileSize'         passed to TEMPLATE_DETECT ([]: its default)
%
%   A quick run (about a minute once the template is learned):
%
%     octave-cli --no-history --eval "addpath('build/mex', 'pipeline', 'bench'); bench_detect('sizes', [0 3], 'threads', [1 8])"
%
%   A benchmark, not a test: it asserts nothing.
%
%   See also TEMPLATE_DETECT.
  opts = struct('sizes', [0 3 12 50], 'threads', [1 2 4 8], 'runs', 5, 'largeRuns', 1, 'peer', true, ...
                'peerTrainedUpTo', 12, 'tileSize', []);
  for k = 1:2:numel(varargin)
    if ~ischar(varargin{k}) || ~isfield(opts, varargin{k}) || k == numel(varargin)
      error('bench_detect:badOption', 'bench_detect: options are name/value pairs of %s', strjoin(fieldnames(opts)', ', '));
    end
    opts.(varargin{k}) = varargin{k + 1};
  end
  sizes = unique(opts.sizes(:)');                      % increasing: the quick rows come first
  threads = unique(opts.threads(:)');
  here = fileparts(mfilename('fullpath'));
  addpath(fullfile(here, '..', 'pipeline'), fullfile(here, '..', 'pipeline', 'private'), fullfile(here, 'peers'));
  mexDir = fileparts(which('match_score'));
  if isempty(mexDir)
    error('bench_detect:noPlugins', 'bench_detect: match_score is not on the path; add the plug-ins'' folder (build/mex)');
  end
  d = default_data_dir();
  split = face_split(d, 50, 1);                        % the main job's training faces
  model = template_learn(crop_cells(split.faces, split.trainIdx), 'background', split.background);
  folder = tempname();
  mkdir(folder);
  cleanup = onCleanup(@() remove_folder(folder));
  modelFile = fullfile(folder, 'model.mat');
  save('-v7', modelFile, 'model');
  detectOptions = {};
  if ~isempty(opts.tileSize)
    detectOptions = {'tileSize', opts.tileSize};
  end

  peer = struct('exe', '', 'detector', '');
  if opts.peer
    try
      peer.exe = hog_peer_build();
      state = warning('off', 'all');
      peer.detector = hog_peer_train(peer.exe, crop_cells(split.faces, split.trainIdx), split.background, fullfile(folder, 'hog'));
      warning(state);
    catch err
      printf('dlib HOG peer left out: %s\n', err.message);
      peer.exe = '';
    end
  end

  printf('\ntemplate_detect with the defaults (default pyramid, one angle), one octave-cli process a run; dlib HOG peer on one thread\n');
  printf('%-12s %-16s %3s %9s %8s %5s %6s %8s %8s %7s %8s  %s\n', 'photograph', 'detector', 'T', 'seconds', 'peak MB', 'dets', ...
         sprintf('=T%d', threads(1)), '/2up', '/1up', sprintf('/T%d', threads(1)), 'x linear', 'stages (s, last call)');
  fflush(stdout);
  rows = struct('megapixels', {}, 'size', {}, 'threads', {}, 'seconds', {}, 'peakMB', {}, 'count', {}, 'same', {});
  peerRows = struct('megapixels', {}, 'upsample', {}, 'seconds', {}, 'peakMB', {}, 'count', {});
  faults = {};
  astroSeconds = NaN(size(threads));
  astroPixels = 512 * 512;
  for mp = sizes
    [file, sz] = photograph(mp, d, folder);
    label = sprintf('%d x %d', sz);
    pixels = prod(sz);
    peerSeconds = [NaN NaN];
    if ~isempty(peer.exe)
      upsampling = [-1 1];                             % as trained (-1: the detector's own), then once
      for variant = 1:2
        if variant == 1 && pixels / 1e6 > opts.peerTrainedUpTo
          continue;
        end
        t = hog_peer_time(peer.exe, peer.detector, file, 'upsample', upsampling(variant), 'repeat', 1 + 4 * (pixels <= 3.1e6));
        peerSeconds(variant) = t.seconds;
        peerRows(end + 1) = struct('megapixels', mp, 'upsample', t.upsample, 'seconds', t.seconds, 'peakMB', t.peakMB, ...
                                   'count', t.detections); %#ok<AGROW>
        printf('%-12s %-16s %3d %9.3f %8.0f %5d\n', label, sprintf('dlib HOG %dup', t.upsample), 1, t.seconds, t.peakMB, ...
               t.detections);
        fflush(stdout);
      end
    end
    first = [];
    firstSeconds = NaN;
    for ti = 1:numel(threads)
      runs = opts.largeRuns;
      if mp == 0
        runs = opts.runs;
      end
      run = detect_process(mexDir, fullfile(here, '..', 'pipeline'), modelFile, file, threads(ti), runs, detectOptions, folder);
      if ti == 1
        first = run.dets;
        firstSeconds = run.seconds;
        same = '-';
      elseif isequal(run.dets, first)
        same = 'yes';
      else
        same = 'NO';
        faults{end + 1} = sprintf('%s, %d threads: %s', label, threads(ti), dets_difference(first, run.dets)); %#ok<AGROW>
      end
      if mp == 0
        astroSeconds(ti) = run.seconds;
        astroPixels = pixels;
      end
      linear = run.seconds / (astroSeconds(ti) * pixels / astroPixels);
      [names, stageSeconds] = stage_seconds(run.info);
      stages = strjoin(cellfun(@(n, s) sprintf('%s %.2f', n, s), names, num2cell(stageSeconds), 'UniformOutput', false), ', ');
      printf('%-12s %-16s %3d %9.3f %8.0f %5d %6s %8.2f %8.2f %7.2f %8.2f  %s\n', label, 'template_detect', threads(ti), run.seconds, ...
             run.peakMB, size(run.dets, 1), same, run.seconds / peerSeconds(1), run.seconds / peerSeconds(2), ...
             run.seconds / firstSeconds, linear, stages);
      if strcmp(same, 'NO')
        printf('    DETS differ: %s\n', faults{end});
      end
      fflush(stdout);
      rows(end + 1) = struct('megapixels', mp, 'size', sz, 'threads', threads(ti), 'seconds', run.seconds, ...
                             'peakMB', run.peakMB, 'count', size(run.dets, 1), 'same', same); %#ok<AGROW>
    end
    delete(file);
  end
  printf(['(T: KERNELS_THREADS; =T%d: DETS isequal to that at %d thread(s); /2up, /1up: seconds over the peer''s on the same ', ...
          'photograph; /T%d: over this photograph''s at %d thread(s); x linear: over the astronaut''s at the same T times the pixel ', ...
          'ratio; peak MB: VmHWM of the run''s process; timed calls: %d on the astronaut, %d on a larger photograph, after a ', ...
          'warm-up where more than one)\n'], ...
         threads(1), threads(1), threads(1), threads(1), opts.runs, opts.largeRuns);
  summary(rows, peerRows, threads, astroPixels);
  if isempty(faults)
    printf('DETS equal at every thread count on every photograph\n');
  else
    printf('FAULT: DETS differ between thread counts:\n');
    printf('  %s\n', faults{:});
  end
end

function summary(rows, peerRows, threads, astroPixels)
  % The figures quoted from the table: our seconds over the peer's at
  % 512 x 512, the most threads over one at 12 Mpx, linearity and memory
  % at 12 Mpx.
  most = threads(end);
  pick = @(mp, t) rows([rows.megapixels] == mp & [rows.threads] == t);
  for t = unique([threads(1) most])
    ours = pick(0, t);
    for up = [2 1]
      theirs = peerRows([peerRows.megapixels] == 0 & [peerRows.upsample] == up);
      if ~isempty(ours) && ~isempty(theirs)
        printf('512 x 512, %d thread(s): template_detect / dlib HOG %dup = %.2f\n', t, up, ours.seconds / theirs.seconds);
      end
    end
  end
  one = pick(12, threads(1));
  many = pick(12, most);
  if ~isempty(one) && ~isempty(many) && most ~= threads(1)
    printf('12 Mpx: seconds at %d threads / at %d = %.2f (speed-up %.2fx)\n', most, threads(1), many.seconds / one.seconds, ...
           one.seconds / many.seconds);
  end
  for t = unique([threads(1) most])
    big = pick(12, t);
    small = pick(0, t);
    if ~isempty(big) && ~isempty(small)
      ratio = prod(big.size) / astroPixels;
      printf('12 Mpx, %d thread(s): seconds / (%.1f x the 512 x 512 seconds) = %.2f; peak memory %.0f MB\n', t, ratio, ...
             big.seconds / (ratio * small.seconds), big.peakMB);
    end
  end
end

function [file, sz] = photograph(mp, dataDir, folder)
  % The packaged astronaut (0), else a 4 : 3 mosaic of MP megapixels
  % written as a grey PNG: both detectors read the same file.
  if mp == 0
    file = fullfile(folder, 'astronaut.png');
    copyfile(fullfile(dataDir, 'astronaut.png'), file);
    state = warning('off', 'all');                     % its colour profile draws a reader's warning
    info = imfinfo(file);
    warning(state);
    sz = [info.Height, info.Width];
    return;
  end
  rows = round(sqrt(mp * 1e6 * 3 / 4));
  cols = round(rows * 4 / 3);
  sz = [rows cols];
  file = fullfile(folder, sprintf('mosaic_%dx%d.png', rows, cols));
  imwrite(mosaic(rows, cols, dataDir), file);
end

function img = mosaic(rows, cols, dataDir)
  % Packaged photographs in turn, each resampled (its proportions kept,
  % cropped to the middle) to fill a cell of a grid of about 640-pixel
  % cells: detail at a camera's density everywhere, faces among it.
  names = {'astronaut', 'camera', 'coffee', 'chelsea', 'motorcycle_left', 'coins', 'ihc', 'page', 'moon', 'clock_motion'};
  state = warning('off', 'all');
  photos = cellfun(@(n) double(peer_gray_uint8(imread(fullfile(dataDir, [n '.png'])))) / 255, names, 'UniformOutput', false);
  warning(state);
  rEdges = round(linspace(0, rows, max(1, round(rows / 640)) + 1));
  cEdges = round(linspace(0, cols, max(1, round(cols / 640)) + 1));
  img = zeros(rows, cols, 'uint8');
  k = 0;
  for i = 1:numel(rEdges) - 1
    for j = 1:numel(cEdges) - 1
      k = k + 1;
      p = photos{mod(k - 1, numel(photos)) + 1};
      h = rEdges(i + 1) - rEdges(i);
      w = cEdges(j + 1) - cEdges(j);
      f = max(h / size(p, 1), w / size(p, 2));
      H = max(h, round(f * size(p, 1)));
      W = max(w, round(f * size(p, 2)));
      r0 = floor((H - h) / 2);
      c0 = floor((W - w) / 2);
      A = resample_matrix(H, size(p, 1), 0, H);
      B = resample_matrix(W, size(p, 2), 0, W);
      cellImage = full(A(r0 + (1:h), :) * p * B(c0 + (1:w), :).');
      img(rEdges(i) + (1:h), cEdges(j) + (1:w)) = uint8(round(255 * min(1, max(0, cellImage))));
    end
  end
end

function run = detect_process(mexDir, pipelineDir, modelFile, file, threads, runs, detectOptions, folder)
  % One octave-cli process at KERNELS_THREADS = THREADS: its DETS and INFO
  % (of the last call), the median seconds of RUNS calls (a warm-up first
  % when RUNS > 1; the wall clock around each call) and its peak resident
  % memory.
  outFile = fullfile(folder, 'run.mat');
  if exist(outFile, 'file')
    delete(outFile);
  end
  optionText = sprintf('{%s}', strjoin(cellfun(@option_text, detectOptions, 'UniformOutput', false), ', '));
  code = sprintf(['addpath(''%s'', ''%s''); load(''%s'', ''model''); img = imread(''%s''); o = %s; runs = %d; ', ...
                  'if runs > 1, template_detect(model, img, o{:}); end; t = zeros(1, runs); ', ...
                  'for r = 1:runs, t0 = time(); [dets, info] = template_detect(model, img, o{:}); t(r) = time() - t0; end; seconds = median(t); ', ...
                  'fid = fopen(''/proc/self/status''); s = fread(fid, Inf, ''char=>char'')''; fclose(fid); ', ...
                  'hit = regexp(s, ''VmHWM:\\s*(\\d+)'', ''tokens'', ''once''); peakMB = NaN; ', ...
                  'if ~isempty(hit), peakMB = str2double(hit{1}) / 1024; end; ', ...
                  'save(''-v7'', ''%s'', ''dets'', ''info'', ''seconds'', ''peakMB'');'], ...
                 mexDir, pipelineDir, modelFile, file, optionText, runs, outFile);
  [status, out] = system(sprintf('KERNELS_THREADS=%d octave-cli --no-history --eval "%s" 2>&1', threads, code));
  if status ~= 0 || ~exist(outFile, 'file')
    error('bench_detect:run', 'bench_detect: the run at %d threads on %s failed:\n%s', threads, file, out);
  end
  saved = load(outFile);
  run = struct('dets', saved.dets, 'info', saved.info, 'seconds', saved.seconds, 'peakMB', saved.peakMB);
end

function text = option_text(value)
  % An option as M-code in single quotes, for the process's command line.
  if ischar(value)
    text = sprintf('''%s''', value);
  else
    text = mat2str(value);
  end
end

function [names, seconds] = stage_seconds(info)
  % The seconds of each stage that INFO holds, under either set of stage
  % names that TEMPLATE_DETECT has given.
  sets = {{'scoring', 'candidates'}, {'filtering', 'plugins', 'appearance', 'suppression'}};
  names = {};
  seconds = [];
  for k = 1:numel(sets)
    if all(isfield(info, sets{k}))
      names = sets{k};
      seconds = cellfun(@(n) info.(n), names);
      return;
    end
  end
end

function text = dets_difference(expected, got)
  % Which rows of DETS differ, for the report of a fault.
  if ~isequal(size(expected), size(got))
    text = sprintf('%d detections against %d', size(got, 1), size(expected, 1));
    return;
  end
  differ = find(any(expected ~= got, 2))';
  worst = max(abs(expected(differ, :) - got(differ, :)), [], 1);
  text = sprintf('rows %s of %d differ (largest difference per column %s)', mat2str(differ), size(got, 1), mat2str(worst, 3));
end

function remove_folder(folder)
  confirm_recursive_rmdir(false, 'local');
  if exist(folder, 'dir')
    rmdir(folder, 's');
  end
end
