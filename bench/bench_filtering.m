function bench_filtering(rounds)
%BENCH_FILTERING  Seconds of the filter energies: the plug-in against the M-code.
%   BENCH_FILTERING(ROUNDS) times FILTER_ENERGY_PADDED(..., 'single') with
%   the ORIENTED_ENERGY plug-in and with its own M-code FFTs (the plug-in's
%   folder off the path), on the levels of the default pyramid of the
%   packaged 512 x 512 astronaut photograph (scales 2.^((-4:5)/4) of a
%   75 x 75 model: level sizes round(512 / s)) and on the photograph
%   resampled to 2000 x 2000, with the default bank (O = 8, h = 6), at
%   KERNELS_THREADS 1, 2, 4 and 8. Each round runs the variants in turn,
%   so a drifting machine load slows them alike; it prints the medians of
%   ROUNDS (5) rounds after one warm-up and the ratios against the M-code
%   and against the plug-in on one thread. The M-code runs its FFTs on one
%   thread at every setting (FFT_ONE_THREAD). Pin it on a shared machine:
%
%     taskset -c 0-7 octave-cli --eval "addpath('build/mex', 'pipeline', 'bench'); bench_filtering"
%
%   The plug-in's two ways of convolving (FFT tiles, direct sums) are
%   timed against each other by bench/filter_methods.cpp (the CMake build
%   with -DKERNELS_BUILD_BENCH=ON makes bench_filter_methods).
%
%   A benchmark, not a test: it asserts nothing.
%
%   See also FILTER_ENERGY_PADDED, ORIENTED_ENERGY, BENCH_DETECT.
  if nargin < 1
    rounds = 5;
  end
  here = fileparts(mfilename('fullpath'));
  addpath(fullfile(here, '..', 'pipeline'), fullfile(here, '..', 'pipeline', 'private'), fullfile(here, '..', 'tests', 'octave'));
  if exist('oriented_energy') ~= 3 %#ok<EXIST>
    error('bench_filtering:notBuilt', 'bench_filtering: the oriented_energy plug-in is not on the path.');
  end
  plugin_folder = path_entry(fileparts(which('oriented_energy')));
  file = fullfile(default_data_dir(), 'astronaut.png');
  state = warning('off', 'all');
  photo = double(imread(file));
  warning(state);
  if ndims(photo) == 3
    photo = mean(photo, 3);
  end
  bank = filter_bank(8, 6);
  h = bank.h;
  [r, c] = size(photo);
  pyramid = cell(1, 0);
  for s = 2 .^ ((-4:5) / 4)
    pyramid{end + 1} = level(photo, round(r / s), round(c / s), h); %#ok<AGROW>
  end
  workloads = {'512 x 512 pyramid', pyramid; '2000 x 2000', {level(photo, 2000, 2000, h)}};
  thread_counts = [1 2 4 8];
  old = getenv('KERNELS_THREADS');
  restore = onCleanup(@() setenv('KERNELS_THREADS', old));

  printf('%-18s %8s %10s %10s %9s %12s\n', 'workload', 'threads', 'M-code s', 'plug-in s', 'M/plug', 'vs 1 thread');
  for w = 1:size(workloads, 1)
    levels = workloads{w, 2};
    m_code = zeros(1, rounds);
    native = zeros(numel(thread_counts), rounds);
    for k = 0:rounds
      rmpath(plugin_folder);
      t = time_levels(levels, bank);
      addpath(plugin_folder);
      if k > 0
        m_code(k) = t;
      end
      for j = 1:numel(thread_counts)
        setenv('KERNELS_THREADS', sprintf('%d', thread_counts(j)));
        t = time_levels(levels, bank);
        if k > 0
          native(j, k) = t;
        end
      end
    end
    m = median(m_code);
    one = median(native(1, :));
    for j = 1:numel(thread_counts)
      p = median(native(j, :));
      printf('%-18s %8d %10.3f %10.4f %8.1fx %11.2fx\n', workloads{w, 1}, thread_counts(j), m, p, m / p, one / p);
    end
  end
end

function t = time_levels(levels, bank)
  t0 = tic;
  for k = 1:numel(levels)
    E = filter_energy_padded(levels{k}.padded, bank, levels{k}.m, levels{k}.n, 'single'); %#ok<NASGU>
  end
  t = toc(t0);
end

function L = level(image, m, n, h)
  % The level as TEMPLATE_LEVEL makes it: resampled, less the mean, with its mirrored border.
  [r, c] = size(image);
  A = resample_matrix(m, r, h, m + 2 * h);
  B = resample_matrix(n, c, h, n + 2 * h);
  L = struct('padded', full((A * (image - mean(image(:)))) * B.'), 'm', m, 'n', n);
end
