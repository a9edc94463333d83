function bench_detect(runs, varargin)
%BENCH_DETECT  Seconds of TEMPLATE_DETECT on a 512 x 512 photograph, stage by stage.
%   BENCH_DETECT(RUNS) learns the main job's face template (50 training
%   faces of the sample data), then times TEMPLATE_DETECT on the packaged
%   astronaut photograph over the default pyramid and one angle, RUNS times
%   (9) after one warm-up, with the defaults and with 'appearance' 0 (the
%   baseline, measured in the same run, alternately), and prints the
%   medians of each stage and their ratio. The LBP cascade's seconds on the
%   same file come from examples/cascade_reference.py when /usr/bin/python3
%   has it.
%
%   The dlib HOG peer (bench/peers/hog_peer.cpp, Debian's libdlib-dev of
%   scripts/packages/test-peers.txt), trained on the same faces, mirror
%   images and background photographs as BENCH_QUALITY trains it, is timed
%   in the same run on the same photographs: the astronaut and copies of
%   it enlarged to MEGAPIXELS (3), where TEMPLATE_DETECT with the defaults
%   is timed LARGERUNS times (1) after one warm-up. The peer runs on one
%   thread, the median of 5 detections, at the upsampling it was trained
%   with (two: objects from 20 pixels) and at one (objects from 40 pixels,
%   about the default pyramid's smallest object, 0.5 of the 75-pixel
%   model); the ratios are TEMPLATE_DETECT's seconds over the peer's.
%   BENCH_DETECT(RUNS, 'peer', false) leaves the peer out;
%   'megapixels', [] times the astronaut only.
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
  opts = struct('peer', true, 'megapixels', 3, 'largeRuns', 1);
  for k = 1:2:numel(varargin)
    opts.(varargin{k}) = varargin{k + 1};
  end
  here = fileparts(mfilename('fullpath'));
  addpath(fullfile(here, '..', 'pipeline'), fullfile(here, 'peers'));
  d = default_data_dir();
  split = face_split(d, 50, 1);                        % the main job's training faces
  file = fullfile(d, 'astronaut.png');
  state = warning('off', 'all');
  astro = imread(file);
  warning(state);
  model = template_learn(crop_cells(split.faces, split.trainIdx), 'background', split.background);
  variants = {{}, {'appearance', 0}};                 % the defaults, and the baseline
  stages = {'total', 'filtering', 'plugins', 'appearance', 'suppression'};
  times = zeros(runs, numel(stages), numel(variants));
  for k = 1:numel(variants)
    template_detect(model, astro, variants{k}{:});      % the spectra are made once
  end
  for r = 1:runs
    for k = 1:numel(variants)
      [~, info] = template_detect(model, astro, variants{k}{:});
      times(r, :, k) = cellfun(@(s) info.(s), stages);
    end
  end
  med = squeeze(median(times, 1));
  printf('template_detect, 512 x 512, %d scales, one angle, median of %d runs (seconds)\n', numel(info.scales), runs);
  printf('%-24s %s\n', '', sprintf('%12s', stages{:}));
  printf('%-24s %s\n', 'defaults', sprintf('%12.3f', med(:, 1)));
  printf('%-24s %s\n', 'appearance 0, baseline', sprintf('%12.3f', med(:, 2)));
  printf('ratio of totals, defaults / baseline: %.2f\n', med(1, 1) / med(1, 2));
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
  grey = double(peer_gray_uint8(astro)) / 255;
  for mp = opts.megapixels(:)'
    side = round(sqrt(mp * 1e6));
    big = full(resample_matrix(side, size(grey, 1), 0, side) * grey * resample_matrix(side, size(grey, 2), 0, side).');
    big = uint8(round(255 * min(1, max(0, big))));
    files{end + 1} = fullfile(folder, sprintf('astronaut_%dx%d.png', side, side)); %#ok<AGROW>
    imwrite(big, files{end});
    template_detect(model, big);                        % the spectra of this size are made once
    t = zeros(1, opts.largeRuns);
    for r = 1:opts.largeRuns
      [~, info] = template_detect(model, big);
      t(r) = info.total;
    end
    sizes{end + 1} = [side side]; %#ok<AGROW>
    seconds(end + 1) = median(t); %#ok<AGROW>
  end
  printf('\ndlib HOG peer (trained on the same faces; one thread, median of 5) against template_detect with the defaults (seconds)\n');
  printf('%-22s %12s %14s %10s %14s %10s %12s\n', 'photograph', 'template', 'peer, 2 ups', 'ratio', 'peer, 1 up', 'ratio', 'peer peak MB');
  for k = 1:numel(files)
    trained = hog_peer_time(exe, detector, files{k});
    one = hog_peer_time(exe, detector, files{k}, 'upsample', 1);
    printf('%-22s %12.3f %14.3f %10.1f %14.3f %10.1f %12.0f\n', sprintf('%d x %d', sizes{k}), seconds(k), ...
           trained.seconds, seconds(k) / trained.seconds, one.seconds, seconds(k) / one.seconds, max(trained.peakMB, one.peakMB));
  end
  printf('(peer "2 ups": the photograph upsampled twice, as the peer was trained, objects from 20 pixels; "1 up": once, objects from 40 pixels)\n');
  confirm_recursive_rmdir(false, 'local');
  rmdir(folder, 's');
end
