function tests = test_threads()
%TEST_THREADS  The thread count and instruction set a call runs on, from the
%   environment (KERNELS_THREADS, KERNELS_SIMD), read at every call.
%   Realistic calls of every plug-in that splits its work (each large enough
%   to be split) give the same bits under KERNELS_THREADS = 1 and 7 and under
%   KERNELS_SIMD = plain and every target this machine runs, with clear mex
%   between the threaded calls; bad values are errors before anything is
%   written; ten thousand threaded calls keep the resident memory flat.
  tests = {@same_bits_at_every_setting, @bad_settings_are_errors, @threaded_calls_stay_flat};
end

function R = filled_grid(X, Y, O, class_name, seed)
  rand('seed', seed);
  R = alloc_map_grid(X, Y, O, class_name);
  for k = 1:numel(R)
    R{k}(:) = round(rand(size(R{k})) * 64) / 16;
  end
  R{1}(3) = NaN;      % a NaN and a negative zero in every call
  R{end}(5) = -0;
end

function v = column(values)
  v = zeros(numel(values), 1);
  v(:) = values;
end

% Every plug-in that splits its work, called as the pipeline calls it; the
% result holds every array the calls wrote (inputs changed in place included).
function out = realistic_calls()
  N = 4; O = 8; X = [70 64 58 66]; Y = [60 72 66 62];
  R = filled_grid(X, Y, O, 'single', 3);
  P = alloc_map_grid(X, Y, O);
  peak_pool(N, column(X), column(Y), O, 2, 1, R, P);

  K = 30;   % enough positions times elements to be split
  rand('seed', 4);
  eo = column(floor(rand(1, K) * O)); dx = column(round(rand(1, K) * 16 - 8));
  dy = column(round(rand(1, K) * 16 - 8)); w = column(rand(1, K) * 2 - 0.5); c = column(rand(1, K) * 0.2);
  S = alloc_map_grid(X, Y, 1);
  s = zeros(N, 1, 'single'); px = zeros(N, 1); py = zeros(N, 1);
  match_score(N, column(X), column(Y), O, K, eo, dx, dy, w, c, P, S, s, px, py, 0.4);

  Q = filled_grid(X, Y, O, 'single', 5);
  saturate(N, column(X), column(Y), O, 1.5, Q);

  B = filled_grid(repmat(80, 1, N), repmat(90, 1, N), O, 'double', 6);
  bins = zeros(40, 1); bins(1:5) = [0.3 -0 NaN 2^52 + 0.5 7];   % pre-filled, fractions included
  bin_tally(N, O, B, 2, 80, 90, 0.125, 40, bins, 2);

  % Maps of more than 16 MiB: smaller ones stay on the calling thread.
  E32 = filled_grid(repmat(620, 1, 12), repmat(600, 1, 12), 1, 'single', 7);
  equalize_f32(620, 600, 12, 3, 5, 4, E32, 0.1);
  E64 = filled_grid(repmat(450, 1, 12), repmat(440, 1, 12), 1, 'double', 8);
  equalize_f64(450, 440, 12, 3, 5, 4, E64, 0.1);

  h = 3; Xj = 56; Yj = 52; Kj = 8;
  J = filled_grid(repmat(Xj, 1, N), repmat(Yj, 1, N), O, 'single', 9);
  masks = cell(O, O);
  [mx, my] = ndgrid(-2*h:2*h, -2*h:2*h);
  for k = 1:numel(masks)
    masks{k} = double(abs(mx) + abs(my) > h) * 0.5;
  end
  stamps = cell(1, O);
  for o = 1:O
    stamps{o} = zeros(2*h + 1);
    stamps{o}(:) = (1:(2*h + 1)^2) / (2*h + 1)^2;
  end
  key = column([0 1 2]); weight = column([0 1 1.5]); offset = column([0 -0.5 -1.5]);
  jo = zeros(Kj, 1); jx = zeros(Kj, 1); jy = zeros(Kj, 1); jw = zeros(Kj, 1); jc = zeros(Kj, 1);
  common = zeros(Xj, Yj, 'single');
  canvases = alloc_map_grid(repmat(Xj, 1, N), repmat(Yj, 1, N), 1);
  joint_pursuit(O, 2, 1, Kj, N, N, Xj, Yj, J, h, masks, stamps, 3, weight, key, offset, ...
                jo, jx, jy, jw, jc, common, canvases);

  % The detector's window statistics, where the plug-in is built (it links FFTW).
  Cw = zeros(300, 280); Dw = zeros(300, 280);
  if exist('window_statistics') == 3 %#ok<EXIST>
    rand('seed', 10);
    window_statistics(300, 280, 75, 75, 38, 38, 1, 1, rand(300, 280), rand(75, 75), Cw, Dw);
  end

  % The detector's chain on a pyramid's worth of levels, both filterings:
  % the levels that run alone with the kernels' threads and the shared job.
  chain = {};
  if exist('score_levels') == 3 %#ok<EXIST>
    levels = [120 110 3 116 2 107 0 0 0.2 0.45; 85 90 3 80 2 87 0 0 0.1 0.45; 60 64 3 56 2 61 0 0 0.2 0.45; ...
              40 120 3 36 2 117 20 0 0.1 0.49; 30 33 3 26 2 30 0 0 0.3 0.4; 21 23 3 17 2 20 0 0 0.2 0.4; ...
              15 16 3 11 2 13 0 0 0.2 0.3; 10 11 3 6 2 8 0 0 0.2 0.2];
    for h = [2 4]
      a = score_levels_args(levels, h);
      score_levels(a{:});
      chain = [chain, a([37:39 41 42])]; %#ok<AGROW>
    end
  end

  out = {P, S, [s px py], Q, B, bins, E32, E64, J, [jo jx jy jw jc], common, canvases, Cw, Dw, chain};
end

% Every target's name, as the plug-ins list them when KERNELS_SIMD names none.
function names = all_targets()
  x = zeros(2, 2, 'uint32'); y = x; y(1) = 1;
  setenv('KERNELS_SIMD', 'no-such-target');
  try
    mirror_columns(y, x, 2, 2);
    error('test_threads:noList', 'KERNELS_SIMD=no-such-target was accepted');
  catch err
    listed = regexp(err.message, 'must name one of (.*), got', 'tokens', 'once');
    if ~strcmp(err.identifier, 'mirror_columns:badSimd') || isempty(listed)
      rethrow(err);
    end
  end
  unsetenv('KERNELS_SIMD');
  names = strtrim(strsplit(listed{1}, ','));
end

% The targets KERNELS_SIMD may name here: plain, and each that a call accepts.
function names = available_targets()
  names = {'plain'};
  x = zeros(2, 2, 'uint32'); y = x; y(1) = 1;
  for t = setdiff(all_targets(), {'plain'}, 'stable')
    setenv('KERNELS_SIMD', t{1});
    try
      mirror_columns(y, x, 2, 2);
      names{end + 1} = t{1}; %#ok<AGROW>
    catch err
      if ~strcmp(err.identifier, 'mirror_columns:badSimd')
        rethrow(err);
      end
    end
  end
  unsetenv('KERNELS_SIMD');
end

function restore_environment()
  unsetenv('KERNELS_THREADS');
  unsetenv('KERNELS_SIMD');
end

function same_bits_at_every_setting()
  unwind_protect
    targets = available_targets();
    setenv('KERNELS_THREADS', '1');
    setenv('KERNELS_SIMD', 'plain');
    want = bits(realistic_calls());
    for threads = {'1', '7'}
      for t = targets
        setenv('KERNELS_THREADS', threads{1});
        setenv('KERNELS_SIMD', t{1});
        got = bits(realistic_calls());
        clear mex;   % the workers are joined; the next call starts them again
        for k = 1:numel(want)
          if ~isequal(got{k}, want{k})
            error('KERNELS_THREADS=%s KERNELS_SIMD=%s: written array %d differs from one thread on plain', ...
                  threads{1}, t{1}, k);
          end
        end
      end
    end
    printf('  same bits at 1 and 7 threads on %s\n', strjoin(targets, ', '));
  unwind_protect_cleanup
    restore_environment();
  end_unwind_protect
end

function bad_settings_are_errors()
  unwind_protect
    x = zeros(3, 3, 'uint32'); x(:) = 1:9;
    Q = alloc_map_grid(8, 8, 2);
    Q{1}(:) = 5;
    before = bits(Q);
    for value = {'0', '-2', 'many', '1.5', '4x', '99999999999'}
      setenv('KERNELS_THREADS', value{1});
      expect_error(@() saturate(1, 8, 8, 2, 2, Q), 'saturate:badThreads', ['''' value{1} '''']);
      y = zeros(3, 3, 'uint32'); y(1) = 7;
      expect_error(@() mirror_columns(y, x, 3, 3), 'mirror_columns:badThreads', 'KERNELS_THREADS');
      assert_bits(y(1), uint32(7), 'nothing written before badThreads');
    end
    assert_bits(Q, before, 'nothing written before badThreads');
    setenv('KERNELS_THREADS', '3');   % takes effect at the next call
    saturate(1, 8, 8, 2, 2, Q);
    for value = {'avx512', 'fast', 'sse', 'plain2'}
      setenv('KERNELS_SIMD', value{1});
      expect_error(@() saturate(1, 8, 8, 2, 2, Q), 'saturate:badSimd', value{1});
    end
    targets = available_targets();
    for t = setdiff(all_targets(), targets)
      setenv('KERNELS_SIMD', t{1});
      expect_error(@() saturate(1, 8, 8, 2, 2, Q), 'saturate:badSimd', 'cannot run');
    end
    setenv('KERNELS_SIMD', '');   % empty: as unset
    saturate(1, 8, 8, 2, 2, Q);
  unwind_protect_cleanup
    restore_environment();
  end_unwind_protect
end

function bytes = resident_bytes()
  fid = fopen('/proc/self/statm', 'r');
  if fid < 0
    bytes = 0;
    return;
  end
  pages = fscanf(fid, '%d', 2);
  fclose(fid);
  bytes = pages(2) * 4096;
end

% Ten thousand calls that each split their work across seven threads (and
% allocate their scratch on the calling thread) keep the resident memory flat.
function threaded_calls_stay_flat()
  unwind_protect
    setenv('KERNELS_THREADS', '7');
    N = 4; O = 4; X = 72; Y = 72;
    B = filled_grid(repmat(X, 1, N), repmat(Y, 1, N), O, 'double', 10);
    bins = zeros(30, 1);
    P = filled_grid(repmat(X, 1, N), repmat(Y, 1, N), O, 'single', 11);
    S = alloc_map_grid(repmat(X, 1, N), repmat(Y, 1, N), 1);
    s = zeros(N, 1, 'single'); px = zeros(N, 1); py = zeros(N, 1);
    K = 20; e = column(mod(0:K - 1, O)); d = column(mod(0:K - 1, 5) - 2); w = column(ones(1, K));
    calls = 10000;
    for k = 1:500   % warm-up: the pool's threads start, the allocator settles
      bin_tally(N, O, B, 1, X, Y, 0.5, 30, bins, 3);
      match_score(N, repmat(X, 1, N), repmat(Y, 1, N), O, K, e, d, d, w, w, P, S, s, px, py, 0.45);
    end
    before = resident_bytes();
    t0 = tic;
    for k = 1:calls / 2
      bin_tally(N, O, B, 1, X, Y, 0.5, 30, bins, 3);
      match_score(N, repmat(X, 1, N), repmat(Y, 1, N), O, K, e, d, d, w, w, P, S, s, px, py, 0.45);
    end
    growth = resident_bytes() - before;
    printf('  %d threaded calls in %.1f s, resident memory grew by %d KiB (at most 1024 KiB)\n', calls, toc(t0), ...
           round(growth / 1024));
    if growth > 1024 * 1024
      error('test_threads:grew', '%d threaded calls grew the resident memory by %d bytes', calls, growth);
    end
  unwind_protect_cleanup
    restore_environment();
  end_unwind_protect
end
