function bench_detect(runs)
%BENCH_DETECT  Seconds of TEMPLATE_DETECT on a 512 x 512 photograph, stage by stage.
%   BENCH_DETECT(RUNS) learns the main job's face template (50 training
%   faces of the sample data), then times TEMPLATE_DETECT on the packaged
%   astronaut photograph over the default pyramid and one angle, RUNS times
%   (9) after one warm-up, with the defaults and with 'appearance' 0 (the
%   baseline, measured in the same run, alternately), and prints the
%   medians of each stage and their ratio. The LBP cascade's seconds on the
%   same file come from examples/cascade_reference.py when /usr/bin/python3
%   has it. Pin it to one core to measure one core:
%
%     taskset -c 3 octave-cli --eval "addpath('build/mex', 'pipeline', 'bench'); bench_detect"
%
%   A benchmark, not a test: it asserts nothing.
%
%   See also TEMPLATE_DETECT.
  if nargin < 1
    runs = 9;
  end
  here = fileparts(mfilename('fullpath'));
  addpath(fullfile(here, '..', 'pipeline'));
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
end
