function bench_detect(runs, varargin)
%BENCH_DETECT  Seconds of TEMPLATE_DETECT on a 512 x 512 photograph, stage by stage.
%   BENCH_DETECT(RUNS) learns the main job's face template (50 training
%   faces of the sample data), then times TEMPLATE_DETECT on the packaged
%   astronaut photograph over the default pyramid and one angle, RUNS times
%   (9) after one warm-up, with the defaults and with the template's score
%   alone (the baseline: the model without its calibration and mean
%   example, so that no correlation is made; measured in the same run,
%   alternately), and prints the
%   medians of its steps (INFO.total, INFO.scoring, INFO.candidates) and
%   the ratio of the totals. One more call of each, under Octave's
%   profiler, splits the time by stage: each function's own time goes to
%   the stage of its nearest caller that belongs to one (filtering,
%   plug-ins, appearance, maxima, candidates), printed as fractions of the
%   profiled call (the profiler slows M-code more than the plug-ins). The
%   LBP cascade's seconds on the same file come from
%   examples/cascade_reference.py when /usr/bin/python3 has it.
%
%   The dlib HOG peer (bench/peers/hog_peer.cpp, Debian's libdlib-dev of
%   scripts/packages/test-peers.txt), trained on the same faces, mirror
%   images and background photographs as BENCH_QUALITY trains it, is timed
%   in the same run on the same photographs: the astronaut and 4 : 3
%   copies of its top 384 rows enlarged to 'megapixels' (3), where
%   TEMPLATE_DETECT with the defaults is timed 'largeRuns' times (1) after
%   one warm-up, and 'peerMegapixels' ([]; e.g. [12 50]) where the peer
%   alone is. The peer runs on one thread (the median of 5 detections up
%   to 3 Mpx, one beyond), at the upsampling it was trained with (two:
%   objects from 20 pixels; up to 'peerTrainedUpTo' Mpx, 12, as its memory
%   grows 16 times the pixels) and at one (objects from 40 pixels, about
%   the default pyramid's smallest object, 0.5 of the 75-pixel model); the
%   ratios are TEMPLATE_DETECT's seconds over the peer's, and the peak
%   resident memory of each is printed. BENCH_DETECT(RUNS, 'peer', false)
%   leaves the peer out; 'megapixels', [] times the astronaut only.
%
%   BENCH_DETECT(RUNS, 'processMegapixels', [2 3 12]) also runs
%   TEMPLATE_DETECT with the defaults in a separate octave-cli process per
%   photograph (the astronaut, then the 4 : 3 enlargements of those sizes),
%   under /usr/bin/time -v, and prints each one's seconds (one call, the
%   median of 3 after a warm-up on the astronaut), its peak resident memory
%   and the seconds as a multiple of the astronaut's over the pixels as a
%   multiple (1: linear in the pixels). 'baseline', DIR runs another
%   version's pipeline folder DIR the same way, in the same run, on the
%   photographs up to 'baselineUpTo' Mpx (3; a version that holds whole
%   levels takes about 1 GB a megapixel); 'tileSize' passes that option.
%
%   Pin it to one core to measure one core:
%
%     taskset -c 3 octave-cli --eval "addpath('build/mex', 'pipeline', 'bench'); bench_detect"
%
%   A benchmark, not a test: it asserts nothing.
%
%   See also TEMPLATE_DETECT.
  if nargin < 1 || isempty(runs)
    runs = 9;
  end
  opts = struct('peer', true, 'megapixels', 3, 'largeRuns', 1, 'peerMegapixels', [], 'peerTrainedUpTo', 12, ...
                'processMegapixels', [], 'baseline', '', 'baselineUpTo', 3, 'tileSize', []);
  for k = 1:2:numel(varargin)
    opts.(varargin{k}) = varargin{k + 1};
  end
  here = fileparts(mfilename('fullpath'));
  addpath(fullfile(here, '..', 'pipeline'), fullfile(here, '..', 'pipeline', 'private'), fullfile(here, 'peers'));
  d = default_data_dir();
  split = face_split(d, 50, 1);                        % the main job's training faces
  file = fullfile(d, 'astronaut.png');
  state = warning('off', 'all');
  astro = imread(file);
  warning(state);
  model = template_learn(crop_cells(split.faces, split.trainIdx), 'background', split.background);
  if ~isempty(opts.processMegapixels)
    process_table(model, file, astro, opts);
    if opts.peer
      printf('\n');
    end
  end
  % The defaults, and the baseline: 'appearance' weighs only standardised
  % scores, so the calibrated score's correlation is left out by leaving
  % out the model's calibration and picture.
  variants = {model, rmfield(model, {'scoring', 'appearance'})};
  stages = {'total', 'scoring', 'candidates'};
  times = zeros(runs, numel(stages), numel(variants));
  for k = 1:numel(variants)
    template_detect(variants{k}, astro);                % the spectra are made once
  end
  for r = 1:runs
    for k = 1:numel(variants)
      [~, info] = template_detect(variants{k}, astro);
      times(r, :, k) = cellfun(@(s) info.(s), stages);
    end
  end
  med = squeeze(median(times, 1));
  printf('template_detect, 512 x 512, %d scales, one angle, median of %d runs (seconds)\n', numel(info.scales), runs);
  printf('%-24s %s\n', '', sprintf('%12s', stages{:}));
  printf('%-24s %s\n', 'defaults', sprintf('%12.3f', med(:, 1)));
  printf('%-24s %s\n', 'template alone, baseline', sprintf('%12.3f', med(:, 2)));
  printf('ratio of totals, defaults / baseline: %.2f\n', med(1, 1) / med(1, 2));
  [names, shares] = stage_shares(astro, variants);
  printf('\nprofiled call, fraction of its time per stage\n');
  printf('%-24s %s\n', '', sprintf('%12s', names{:}));
  printf('%-24s %s\n', 'defaults', sprintf('%12.3f', shares(:, 1)));
  printf('%-24s %s\n', 'template alone, baseline', sprintf('%12.3f', shares(:, 2)));
  script = fullfile(here, '..', 'examples', 'cascade_reference.py');
  [status, out] = system(sprintf('/usr/bin/python3 "%s" "%s" 2>/dev/null', script, file));
  if status == 0
    lines = strsplit(strtrim(out), char(10));
    parts = strsplit(lines{end}, ',');
    printf('LBP cascade on the same file: %.3f s\n', str2double(parts{end}));
  end

  if opts.peer
    peer_timing(split, model, file, astro, med(1, 1), opts);
  end
end

function [names, shares] = stage_shares(img, models)
  % One profiled TEMPLATE_DETECT call per model: the functions' own
  % times summed by stage over the call tree, each function counted in the
  % stage of the nearest function on its call path that has one ('other'
  % when none does), as fractions of the call's time.
  groups = {'filtering', {'level_maps', 'level_resampling', 'resample_matrix', 'filter_energy_padded', 'oriented_energy'};
            'plug-ins', {'equalize_f32', 'saturate', 'peak_pool', 'match_score'};
            'appearance', {'appearance_map', 'window_spread'};
            'maxima', {'level_scores', 'window_scores', 'score_statistics', 'local_maxima'};
            'candidates', {'level_candidates', 'suppress_overlaps'}};
  names = [groups(:, 1)', {'other'}];
  shares = zeros(numel(names), numel(models));
  for k = 1:numel(models)
    profile('clear');
    profile('on');
    template_detect(models{k}, img);
    profile('off');
    p = profile('info');
    seconds = zeros(numel(names), 1);
    pending = {p.Hierarchical, numel(names)};     % nodes, and the stage of their caller
    while ~isempty(pending)
      nodes = pending{1, 1};
      outer = pending{1, 2};
      pending(1, :) = [];
      for n = 1:numel(nodes)
        name = regexprep(p.FunctionTable(nodes(n).Index).FunctionName, '>.*$', '');
        stage = outer;
        for g = 1:size(groups, 1)
          if any(strcmp(name, groups{g, 2}))
            stage = g;
          end
        end
        seconds(stage) = seconds(stage) + nodes(n).SelfTime;
        if ~isempty(nodes(n).Children)
          pending(end + 1, :) = {nodes(n).Children, stage}; %#ok<AGROW>
        end
      end
    end
    shares(:, k) = seconds / sum(seconds);
  end
end

function peer_timing(split, model, file, astro, astroSeconds, opts)
  % The dlib HOG peer on the astronaut and on enlarged copies of it.
  try
    exe = hog_peer_build();
  catch err
    printf('dlib HOG peer left out: %s\n', err.message);
    return;
  end
  folder = tempname();
  mkdir(folder);
  state = warning('off', 'all');
  detector = hog_peer_train(exe, crop_cells(split.faces, split.trainIdx), split.background, fullfile(folder, 'hog'));
  warning(state);
  files = {file};
  sz = size(astro);
  sizes = {sz(1:2)};
  seconds = astroSeconds;
  peaks = peak_mb();
  % Camera-shaped copies (4 : 3): the astronaut's top 384 rows enlarged.
  grey = double(peer_gray_uint8(astro)) / 255;
  grey = grey(1:384, :);
  both = numel(opts.megapixels);
  for mp = [opts.megapixels(:)', opts.peerMegapixels(:)']
    rows = round(sqrt(mp * 1e6 * 3 / 4));
    cols = round(rows * 4 / 3);
    big = full(resample_matrix(rows, size(grey, 1), 0, rows) * grey * resample_matrix(cols, size(grey, 2), 0, cols).');
    big = uint8(round(255 * min(1, max(0, big))));
    files{end + 1} = fullfile(folder, sprintf('astronaut_%dx%d.png', rows, cols)); %#ok<AGROW>
    imwrite(big, files{end});
    sizes{end + 1} = [rows cols]; %#ok<AGROW>
    seconds(end + 1) = NaN; %#ok<AGROW>
    peaks(end + 1) = NaN; %#ok<AGROW>
    if numel(files) - 1 <= both
      template_detect(model, big);                      % the spectra of this size are made once
      reset_peak();
      t = zeros(1, opts.largeRuns);
      for r = 1:opts.largeRuns
        [~, info] = template_detect(model, big);
        t(r) = info.total;
      end
      seconds(end) = median(t);
      peaks(end) = peak_mb();
    end
    clear big;
  end
  printf('\ndlib HOG peer (trained on the same faces; one thread, median of 5 up to 3 Mpx, else one run) against template_detect with the defaults\n');
  printf('%-14s %10s %10s %11s %8s %11s %8s %10s %10s\n', 'photograph', 'template s', 'templ. MB', 'peer 2up s', 'ratio', ...
         'peer 1up s', 'ratio', 'peer2up MB', 'peer1up MB');
  for k = 1:numel(files)
    pixels = prod(sizes{k}) / 1e6;
    repeat = 5 - 4 * (pixels > 3.1);
    trained = struct('seconds', NaN, 'peakMB', NaN);
    if pixels <= opts.peerTrainedUpTo
      trained = hog_peer_time(exe, detector, files{k}, 'repeat', repeat);
    end
    one = hog_peer_time(exe, detector, files{k}, 'upsample', 1, 'repeat', repeat);
    printf('%-14s %10.3f %10.0f %11.3f %8.1f %11.3f %8.1f %10.0f %10.0f\n', sprintf('%d x %d', sizes{k}), seconds(k), peaks(k), ...
           trained.seconds, seconds(k) / trained.seconds, one.seconds, seconds(k) / one.seconds, trained.peakMB, one.peakMB);
  end
  printf(['(peer "2up": the photograph upsampled twice, as the peer was trained, objects from 20 pixels, up to %g Mpx; "1up": once, ', ...
          'objects from 40 pixels; ratio: template / peer; MB: peak resident memory, the template''s that of the Octave process ', ...
          'over its timed calls (NaN where the kernel cannot reset it), the first row''s over the whole run)\n'], opts.peerTrainedUpTo);
  confirm_recursive_rmdir(false, 'local');
  rmdir(folder, 's');
end

function process_table(model, file, astro, opts)
  % Seconds and peak resident memory of one octave-cli process per
  % photograph, for this pipeline and the baseline's.
  here = fileparts(mfilename('fullpath'));
  pipeline = fullfile(here, '..', 'pipeline');
  mexDir = fileparts(which('match_score'));
  folder = tempname();
  mkdir(folder);
  modelFile = fullfile(folder, 'model.mat');
  save(modelFile, 'model', '-v7');
  files = {file};
  sizes = {[size(astro, 1), size(astro, 2)]};
  grey = double(peer_gray_uint8(astro)) / 255;
  grey = grey(1:384, :);
  for mp = opts.processMegapixels(:)'
    rows = round(sqrt(mp * 1e6 * 3 / 4));
    cols = round(rows * 4 / 3);
    big = full(resample_matrix(rows, size(grey, 1), 0, rows) * grey * resample_matrix(cols, size(grey, 2), 0, cols).');
    files{end + 1} = fullfile(folder, sprintf('astronaut_%dx%d.png', rows, cols)); %#ok<AGROW>
    imwrite(uint8(round(255 * min(1, max(0, big)))), files{end});
    sizes{end + 1} = [rows cols]; %#ok<AGROW>
  end
  versions = {pipeline};
  names = {'this version'};
  if ~isempty(opts.baseline)
    versions{end + 1} = opts.baseline;
    names{end + 1} = 'baseline';
  end
  options = '{}';
  if ~isempty(opts.tileSize)
    options = sprintf('{''tileSize'', %d}', opts.tileSize);
  end
  printf('\ntemplate_detect with the defaults, one octave-cli process per photograph\n');
  printf('%-14s %-13s %10s %10s %14s   %s\n', 'photograph', 'version', 'seconds', 'peak MB', 'time / linear', ...
         'scoring, candidates (s, last call)');
  base = NaN(1, numel(versions));
  for k = 1:numel(files)
    pixels = prod(sizes{k}) / 1e6;
    for v = 1:numel(versions)
      if v > 1 && pixels > opts.baselineUpTo
        continue;
      end
      args = options;
      if v > 1
        args = '{}';
      end
      code = sprintf(['addpath(''%s'', ''%s''); load(''%s'', ''model''); img = imread(''%s''); runs = 1 + 2 * (%d == 1); t = zeros(1, runs); ' ...
                      'if runs > 1, template_detect(model, img, %s{:}); end; ' ...
                      'for r = 1:runs, [~, info] = template_detect(model, img, %s{:}); t(r) = info.total; end; printf(''seconds %%.4f\\n'', median(t)); ' ...
                      'printf(''stages %%.2f %%.2f\\n'', info.scoring, info.candidates);'], ...
                     mexDir, versions{v}, modelFile, files{k}, k, args, args);
      [status, out] = system(sprintf('/usr/bin/time -v octave-cli --no-history --eval "%s" 2>&1', code));
      seconds = NaN;
      peak = NaN;
      hit = regexp(out, 'seconds ([0-9.]+)', 'tokens', 'once');
      if status == 0 && ~isempty(hit)
        seconds = str2double(hit{1});
      end
      hit = regexp(out, 'Maximum resident set size \(kbytes\): (\d+)', 'tokens', 'once');
      if ~isempty(hit)
        peak = str2double(hit{1}) / 1024;
      end
      stages = '';
      hit = regexp(out, 'stages ([0-9. ]+)', 'tokens', 'once');
      if ~isempty(hit)
        stages = strtrim(hit{1});
      end
      if k == 1
        base(v) = seconds;
      end
      printf('%-14s %-13s %10.2f %10.0f %14.2f   %s\n', sprintf('%d x %d', sizes{k}), names{v}, seconds, peak, ...
             seconds / base(v) / (pixels / (prod(sizes{1}) / 1e6)), stages);
    end
  end
  confirm_recursive_rmdir(false, 'local');
  rmdir(folder, 's');
end

function reset_peak()
  % Linux resets a process's peak resident memory when 5 is written to
  % its clear_refs.
  fid = fopen('/proc/self/clear_refs', 'w');
  if fid >= 0
    fprintf(fid, '5');
    fclose(fid);
  end
end

function mb = peak_mb()
  % The Octave process's peak resident memory (VmHWM), in MB.
  mb = NaN;
  fid = fopen('/proc/self/status', 'r');
  if fid < 0
    return;
  end
  text = fread(fid, Inf, 'char=>char')';
  fclose(fid);
  hit = regexp(text, 'VmHWM:\s*(\d+)\s*kB', 'tokens', 'once');
  if ~isempty(hit)
    mb = str2double(hit{1}) / 1024;
  end
end
