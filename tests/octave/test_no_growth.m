function tests = test_no_growth()
%TEST_NO_GROWTH  Ten thousand calls of every plug-in, valid and rejected in
%   turn, keep the resident memory of the process flat.
%   Each plug-in gets a valid call of moderate size and a set of calls it must
%   reject (too few inputs, an output requested, a wrong class, a NaN count, a
%   written array sharing data, a count too large for its arrays). After a
%   warm-up of WARMUP calls, COUNT more calls may grow the resident set
%   (/proc/self/statm) by at most THRESHOLD bytes. The grids have 64 cells,
%   so a call that leaked one pointer table (512 bytes) would grow it by more
%   than 2 MiB over the calls; without leaks the growth seen is 0 to 150 KiB.
%   A plug-in whose .mex is not built is skipped with a note.
  tests = {@peak_pool_stays_flat, @match_score_stays_flat, @render_model_stays_flat, ...
           @equalize_f32_stays_flat, @equalize_f64_stays_flat, @saturate_stays_flat, ...
           @bin_tally_stays_flat, @rotate_crop_stays_flat, @mirror_columns_stays_flat, ...
           @joint_pursuit_stays_flat, @oriented_energy_stays_flat, @window_statistics_stays_flat, ...
           @score_levels_stays_flat, @largest_local_means_stays_flat, ...
           @every_plugin_is_measured};
end

function every_plugin_is_measured()
  names = regexprep(cellfun(@func2str, test_no_growth(), 'UniformOutput', false), '^@', '');
  measured = regexprep(names(~cellfun(@isempty, regexp(names, '_stays_flat$'))), '_stays_flat$', '');
  missing = setdiff(plugin_names(), measured);
  if ~isempty(missing)
    error('test_no_growth measures no calls of %s', strjoin(missing, ', '));
  end
end

function n = count_of_calls()
  n = 10000;
end

function n = warmup_calls()
  n = 1000;
end

function bytes = threshold()
  bytes = 1024 * 1024;
end

% ---- the plug-ins' calls ----

function G = filled_grid(X, Y, O, class_name, seed)
  rand('seed', seed);
  G = alloc_map_grid(X, Y, O, class_name);
  for k = 1:numel(G)
    G{k}(:) = rand(size(G{k}));
  end
end

function v = column(values)
  v = zeros(numel(values), 1);
  v(:) = values;
end

% Grids of N = 8 images by O = 8 orientations of small maps.
function [N, X, Y, O] = grid_shape()
  N = 8; O = 8;
  X = [6 5 7 6 5 7 6 5]; Y = [5 6 5 7 6 5 7 6];
end

function peak_pool_stays_flat()
  [N, X, Y, O] = grid_shape();
  valid = {N, column(X), column(Y), O, 1, 1, filled_grid(X, Y, O, 'single', 1), alloc_map_grid(X, Y, O)};
  shared = valid; shared{8} = shared{7};      % pooled maps are the response maps
  bigger = valid; bigger{1} = N + 1;          % more images than extents
  check_flat('peak_pool', valid, {shared, bigger});
end

function match_score_stays_flat()
  [N, X, Y, O] = grid_shape();
  valid = {N, column(X), column(Y), O, 3, column([0 2 1]), column([0 -1 2]), column([1 0 -2]), ...
           column([1 0.5 2]), column([0.25 0 1]), filled_grid(X, Y, O, 'single', 2), alloc_map_grid(X, Y, 1), ...
           zeros(N, 1, 'single'), zeros(N, 1), zeros(N, 1), 0.2};
  shared = valid; shared{14} = shared{15};    % peak x and peak y share their data
  bigger = valid; bigger{5} = 10;             % more elements than entries
  check_flat('match_score', valid, {shared, bigger});
end

function render_model_stays_flat()
  [N, X, Y, O] = grid_shape();
  stamps = cell(1, O);
  for o = 1:O, stamps{o} = zeros(3); stamps{o}(:) = 1:9; end
  valid = {N, column(X), column(Y), O, 1, 1, 1, filled_grid(X, Y, O, 'single', 3), stamps, 3, ...
           column([0 1 7]), column([2 4 3]), column([4 3 5]), alloc_map_grid(X, Y, 1), 2, 1, -1};
  shared = valid; canvases = shared{14}; canvases{2} = shared{8}{2, 1}; shared{14} = canvases;
  bigger = valid; bigger{10} = 10;
  check_flat('render_model', valid, {shared, bigger});
end

function equalize_stays_flat(name, class_name)
  M = 64;
  maps = filled_grid(repmat(8, 1, M), repmat(7, 1, M), 1, class_name, 4);
  valid = {8, 7, M, 1, 1, 1, maps, 0.1};
  shared = valid; maps{2} = maps{1}; shared{7} = maps;
  bigger = valid; bigger{3} = M + 1;
  check_flat(name, valid, {shared, bigger});
end

function equalize_f32_stays_flat()
  equalize_stays_flat('equalize_f32', 'single');
end

function equalize_f64_stays_flat()
  equalize_stays_flat('equalize_f64', 'double');
end

function saturate_stays_flat()
  [N, X, Y, O] = grid_shape();
  valid = {N, column(X), column(Y), O, 6, filled_grid(X, Y, O, 'single', 5)};
  shared = valid; maps = shared{6}; maps{3} = maps{1}; shared{6} = maps;   % both 6 x 5
  bigger = valid; bigger{1} = N + 1;
  check_flat('saturate', valid, {shared, bigger});
end

function bin_tally_stays_flat()
  [N, ~, ~, O] = grid_shape();
  maps = filled_grid(repmat(6, 1, N), repmat(5, 1, N), O, 'double', 6);
  valid = {N, O, maps, 1, 6, 5, 0.5, 10, zeros(10, 1), 4};
  shared = valid; shared{9} = maps{1};        % the bins are a map
  bigger = valid; bigger{8} = 40;             % more bins than entries
  check_flat('bin_tally', valid, {shared, bigger});
end

function rotate_crop_stays_flat()
  source = zeros(20, 18, 'single'); source(:) = 1:360;
  valid = {zeros(12, 10, 'single'), source, 10, 9, 6, 5, 12, 10, 20, 18, 0.3};
  shared = valid; shared{1} = shared{2};      % the patch is the source
  bigger = valid; bigger{7} = 100;
  check_flat('rotate_crop', valid, {shared, bigger});
end

function mirror_columns_stays_flat()
  matrix = zeros(12, 10, 'single'); matrix(:) = 1:120;
  valid = {zeros(12, 10, 'single'), matrix, 12, 10};
  shared = valid; shared{1} = shared{2};
  bigger = valid; bigger{3} = 100;
  check_flat('mirror_columns', valid, {shared, bigger});
end

function joint_pursuit_stays_flat()
  O = 8; N = 8; X = 9; Y = 9; H = 1; K = 3;
  masks = cell(O, O);
  for k = 1:numel(masks), masks{k} = zeros(4 * H + 1); masks{k}(1:2:end) = 1; end
  stamps = cell(1, O);
  for o = 1:O, stamps{o} = zeros(2 * H + 1); stamps{o}(:) = 1; end
  valid = {O, 1, 1, K, N, N, X, Y, filled_grid(repmat(X, 1, N), repmat(Y, 1, N), O, 'single', 7), H, masks, ...
           stamps, 3, column([0 1 2]), column([0 0.5 1]), column([0 0 0]), zeros(K, 1), zeros(K, 1), ...
           zeros(K, 1), zeros(K, 1), zeros(K, 1), zeros(X, Y, 'single'), ...
           alloc_map_grid(repmat(X, 1, N), repmat(Y, 1, N), 1)};
  shared = valid; shared{18} = shared{17};
  bigger = valid; bigger{4} = 10;
  check_flat('joint_pursuit', valid, {shared, bigger});
end

function oriented_energy_stays_flat()
  % h = 3: the tiles' transforms, whose plans and spectra are kept between calls.
  X = 9; Y = 7; h = 3; O = 8;
  rand('seed', 8);
  padded = rand(X + 2 * h, Y + 2 * h);
  taps = (2 * h + 1)^2 * O;
  valid = {X, Y, h, O, 1, padded, rand(taps, 1), rand(taps, 1), alloc_map_grid(X, Y, O)};
  shared = valid; maps = shared{9}; maps{2} = maps{1}; shared{9} = maps;
  bigger = valid; bigger{5} = 2;              % more scales than kernels
  check_flat('oriented_energy', valid, {shared, bigger});
end

function window_statistics_stays_flat()
  % Both maps: the tiles' transforms, whose plans and the example's spectra
  % are kept between calls.
  m = 40; n = 36; X = 9; Y = 7;
  rand('seed', 9);
  valid = {m, n, X, Y, 5, 4, 1, 1, rand(m, n), rand(X, Y), zeros(m, n), zeros(m, n)};
  shared = valid; shared{12} = shared{11};
  bigger = valid; bigger{3} = 10;             % a window larger than the example
  check_flat('window_statistics', valid, {shared, bigger});
end

function score_levels_stays_flat()
  % Three levels, one of them widened: the plug-in's buffers and arenas,
  % and the transforms' plans and spectra kept between calls.
  valid = score_levels_args([30 28 3 26 2 25 0 0 0.2 0.45; 14 20 3 10 2 17 3 0 0.1 0.45; 9 9 3 5 2 6 0 0 0.3 0.3], 4);
  shared = valid; maps = shared{39}; maps{2} = maps{1}; shared{39} = maps;
  past = valid; past{28}(1) = 29;             % kept rows past the level
  check_flat('score_levels', valid, {shared, past});
end

function largest_local_means_stays_flat()
  % Three images through the tiles' transforms (the plug-in's buffers and
  % arenas, the plans and spectra kept between calls), one too small for
  % its windows.
  rand('seed', 11);
  h = 4; O = 4;
  taps = (2 * h + 1)^2 * O;
  padded = {rand(30 + 2 * h, 28 + 2 * h), rand(14 + 2 * h, 20 + 2 * h), rand(5 + 2 * h, 6 + 2 * h)};
  valid = {O, h, 1, rand(taps, 1), rand(taps, 1), 1, 2, 3, cellfun(@rows, padded), cellfun(@columns, padded), ...
           padded, zeros(1, 3)};
  shared = valid; shared{12} = shared{9};     % the output written over an input
  border = valid; border{9}(2) = 2 * h;       % an image all border
  check_flat('largest_local_means', valid, {shared, border});
end

% ---- the check ----

function check_flat(name, valid, special)
  if exist(name) ~= 3
    printf('NOTE test_no_growth: %s is not built yet; skipped\n', name);
    return;
  end
  f = str2func(name);
  % Rejected calls every plug-in has: too few inputs, a char or NaN first
  % argument, and the special ones of the plug-in.
  few = valid(1:end - 1);
  text = valid; text{1} = 'text';
  nan_first = valid; nan_first{1} = NaN;
  rejected = [{few, text, nan_first}, special];
  % Every rejected call must raise this plug-in's error before the test
  % measures anything.
  for r = 1:numel(rejected)
    expect_rejected(name, f, rejected{r}, 0);
  end
  expect_rejected(name, f, valid, 1);

  run_calls(name, f, valid, rejected, warmup_calls());
  before = resident_bytes();
  t0 = tic;
  run_calls(name, f, valid, rejected, count_of_calls());
  growth = resident_bytes() - before;
  printf('  %s: %d calls in %.1f s, resident memory grew by %d KiB (at most %d KiB)\n', name, ...
         count_of_calls(), toc(t0), round(growth / 1024), threshold() / 1024);
  if growth > threshold()
    error('test_no_growth:grew', '%s: %d calls grew the resident memory by %d bytes, more than %d', ...
          name, count_of_calls(), growth, threshold());
  end
end

% Every second call is valid; the others cycle through the rejected calls,
% with one more that asks for an output.
function run_calls(name, f, valid, rejected, count)
  kinds = numel(rejected) + 1;
  for k = 1:count
    if mod(k, 2) == 1
      f(valid{:});
    else
      which = mod(k / 2, kinds) + 1;
      try
        if which > numel(rejected)
          out = f(valid{:});
        else
          f(rejected{which}{:});
        end
      catch err
        if ~strncmp(err.identifier, [name ':'], numel(name) + 1)
          rethrow(err);
        end
        continue;
      end
      error('test_no_growth:accepted', '%s accepted rejected call %d', name, which);
    end
  end
end

function expect_rejected(name, f, args, outputs)
  try
    if outputs > 0
      out = f(args{:});
    else
      f(args{:});
    end
  catch err
    if strncmp(err.identifier, [name ':'], numel(name) + 1)
      return;
    end
    error('test_no_growth:foreign', '%s raised %s: %s', name, err.identifier, err.message);
  end
  error('test_no_growth:accepted', '%s accepted a call it must reject', name);
end

function bytes = resident_bytes()
  fid = fopen('/proc/self/statm', 'r');
  pages = fscanf(fid, '%d');
  fclose(fid);
  bytes = pages(2) * 4096;
end
