function bench_window_statistics(rounds, model)
%BENCH_WINDOW_STATISTICS  Seconds of the detector's window statistics: the plug-in against the M-code.
%   BENCH_WINDOW_STATISTICS(ROUNDS, MODEL) times, with the WINDOW_STATISTICS
%   plug-in and with the M-code of APPEARANCE_MAP and WINDOW_SPREAD (the
%   plug-in folder replaced by a copy without window_statistics; every
%   other plug-in stays), at KERNELS_THREADS 1 and 8:
%     - APPEARANCE_MAP and WINDOW_SPREAD on the levels of the default
%       pyramid of the packaged 512 x 512 astronaut photograph (level sizes
%       round(512 / s), s = 2.^((-4:5)/4)) with MODEL's window;
%     - TEMPLATE_DETECT(MODEL, photograph) with the default options, and
%       its appearance stage alone (the second output's info.appearance).
%   Each round runs the variants in turn, so a drifting machine load slows
%   them alike; it prints the minima of ROUNDS (5) rounds after one warm-up
%   and the ratios M-code over plug-in, and whether the detections are the
%   same (isequal), else how far the scores are apart.
%
%   MODEL is the face model of the main job (RUN_PIPELINE's result.model);
%   without it, BENCH_FACE_MODEL's (the one saved in /tmp/face_model.mat,
%   else RUN_PIPELINE learns it, about 30 s). Pin it on a shared machine:
%
%     taskset -c 0-7 octave-cli --eval "addpath('build/mex', 'pipeline', 'bench'); bench_window_statistics"
%
%   A benchmark, not a test: it asserts nothing.
%
%   See also WINDOW_STATISTICS, APPEARANCE_MAP, WINDOW_SPREAD, BENCH_DETECT.
  if nargin < 1 || isempty(rounds)
    rounds = 5;
  end
  here = fileparts(mfilename('fullpath'));
  addpath(fullfile(here, '..', 'pipeline'), fullfile(here, '..', 'pipeline', 'private'), fullfile(here, '..', 'tests', 'octave'));
  if exist('window_statistics') ~= 3 %#ok<EXIST>
    error('bench_window_statistics:notBuilt', 'bench_window_statistics: the window_statistics plug-in is not on the path.');
  end
  if nargin < 2
    model = bench_face_model();
  end
  plugin_folder = path_entry(fileparts(which('window_statistics')));
  m_code_folder = copy_without(plugin_folder, 'window_statistics');
  cleanup = onCleanup(@() remove_copy(m_code_folder));
  photo = gray_image(template_read_image(fullfile(default_data_dir(), 'astronaut.png')), 'bench', 'photograph');
  [r, c] = size(photo);
  levels = {};
  for s = 2 .^ ((-4:5) / 4)
    levels{end + 1} = resize_image(photo, round(r / s), round(c / s)); %#ok<AGROW>
  end
  old = getenv('KERNELS_THREADS');
  restore = onCleanup(@() setenv('KERNELS_THREADS', old));
  % Each workload gives its seconds, and template_detect also those of its
  % appearance stage (info.appearance: the two maps and their cropping).
  workloads = {{'window statistics, pyramid'}, @() time_levels(levels, model);
               {'template_detect, defaults', '  its appearance stage'}, @() time_detect(model, photo)};
  thread_counts = [1 8];
  printf('%-28s %8s %10s %10s %9s\n', 'workload', 'threads', 'M-code s', 'plug-in s', 'M/plug');
  for w = 1:size(workloads, 1)
    names = workloads{w, 1};
    m_code = inf(numel(thread_counts), numel(names));
    native = inf(numel(thread_counts), numel(names));
    for k = 0:rounds
      for j = 1:numel(thread_counts)
        setenv('KERNELS_THREADS', sprintf('%d', thread_counts(j)));
        swap_path(plugin_folder, m_code_folder);
        t = workloads{w, 2}();
        swap_path(m_code_folder, plugin_folder);
        if k > 0
          m_code(j, :) = min(m_code(j, :), t);
        end
        t = workloads{w, 2}();
        if k > 0
          native(j, :) = min(native(j, :), t);
        end
      end
    end
    for i = 1:numel(names)
      for j = 1:numel(thread_counts)
        printf('%-28s %8d %10.3f %10.3f %8.2fx\n', names{i}, thread_counts(j), m_code(j, i), native(j, i), ...
               m_code(j, i) / native(j, i));
      end
    end
  end
  setenv('KERNELS_THREADS', '1');
  swap_path(plugin_folder, m_code_folder);
  want = template_detect(model, photo);
  swap_path(m_code_folder, plugin_folder);
  got = template_detect(model, photo);
  if isequal(got, want)
    printf('detections with the defaults: the same (%d)\n', size(got, 1));
  elseif isequal(size(got), size(want)) && isequal(got(:, 1:6), want(:, 1:6))
    printf('detections with the defaults: the same %d windows, scores apart by up to %g\n', size(got, 1), ...
           max(abs(got(:, 7) - want(:, 7))));
  else
    printf('detections with the defaults differ: %d against %d of the M-code\n', size(got, 1), size(want, 1));
  end
end

function t = time_levels(levels, model)
  t0 = tic;
  for k = 1:numel(levels)
    appearance_map(levels{k}, model.appearance, model.refX, model.refY);
    window_spread(levels{k}, model.size(1), model.size(2), model.refX, model.refY);
  end
  t = toc(t0);
end

function t = time_detect(model, photo)
  t0 = tic;
  [~, info] = template_detect(model, photo);
  t = [toc(t0), info.appearance];
end

function copy = copy_without(folder, name)
  % A copy of the plug-in folder without plug-in NAME.
  copy = tempname();
  mkdir(copy);
  files = [dir(fullfile(folder, '*.mex')); dir(fullfile(folder, '*.m'))];
  for k = 1:numel(files)
    if isempty(strfind(files(k).name, name))
      copyfile(fullfile(folder, files(k).name), copy);
    end
  end
end

function swap_path(from, to)
  rmpath(from);
  addpath(to);
end

function remove_copy(copy)
  if any(strcmp(strsplit(path(), pathsep()), copy))
    rmpath(copy);
  end
  confirm_recursive_rmdir(false, 'local');
  rmdir(copy, 's');
end
