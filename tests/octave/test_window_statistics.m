function tests = test_window_statistics()
%TEST_WINDOW_STATISTICS  window_statistics loaded from the plug-in folder:
%   the spread with the bits of window_spread's M-code, the correlation
%   within a stated bound of appearance_map's (the same flat windows),
%   appearance_map and window_spread calling it, the detector's results with
%   and without it, the same bits at every thread count, and the bad calls.
%   Where the plug-in is not built (no FFTW), the group runs the M-code
%   path alone.
  here = fileparts(mfilename('fullpath'));
  addpath(fullfile(here, '..', '..', 'pipeline'), fullfile(here, '..', '..', 'pipeline', 'private'));
  if exist('window_statistics') ~= 3 %#ok<EXIST>
    tests = {@m_code_stands_in};
    return;
  end
  tests = {@spread_has_the_m_codes_bits, @correlation_matches_the_m_code, @m_functions_use_the_plugin, ...
           @window_maps_gives_both_at_once, @nan_in_the_image, ...
           @detections_match_the_m_code, @same_bits_at_every_thread_count, @bad_calls, @help_is_found};
end

function [C, D] = plugin(image, T, X, Y, refX, refY)
  [m, n] = size(image);
  C = zeros(m, n);
  D = zeros(m, n);
  if isempty(T)
    window_statistics(m, n, X, Y, refX, refY, 0, 1, image, [], [], D);
  else
    window_statistics(m, n, X, Y, refX, refY, 1, 1, image, T, C, D);
  end
end

function image = photograph()
  % The detector's photograph where the sample images are installed, else
  % smooth noise of its size and range.
  file = fullfile(default_data_dir(), 'astronaut.png');
  if exist(file, 'file')
    image = gray_image(template_read_image(file), 'test_window_statistics', 'the photograph');
  else
    randn('state', 4);
    image = min(1, max(0, conv2(randn(516), ones(5) / 25, 'valid') * 0.5 + 0.5));
  end
end

function T = example_of(X, Y, seed)
  rand('state', seed);
  T = rand(X, Y);
  T = T - mean(T(:));
  T = T / norm(T(:));
end

function cases = shapes()
  % image, X, Y, refX, refY
  rand('state', 5);
  flat = rand(40, 36);
  flat(8:30, 10:25) = 0.375;                          % windows inside are flat
  cases = {
    rand(40, 30), 5, 4, 3, 2;
    photograph(), 75, 75, 38, 38;                     % the face model's window on the photograph
    photograph()(1:2:end, 1:2:end), 75, 75, 1, 75;    % a smaller level, the reference at a corner
    1000 + rand(50, 61), 9, 11, 5, 6;                 % a large mean: the spread's centred sums
    floor(10 * rand(20, 25)), 3, 3, 3, 1;             % integers: exact sums
    flat, 6, 5, 3, 3;
    rand(7, 9), 7, 9, 4, 5;                           % one window, the whole image
    rand(33, 21), 1, 1, 1, 1;                         % one-pixel windows
    rand(5, 8), 6, 2, 3, 1};                          % no window fits
end

function spread_has_the_m_codes_bits()
  cases = shapes();
  for c = 1:size(cases, 1)
    [image, X, Y, refX, refY] = cases{c, :};
    want = without_plugins({'window_statistics'}, @() window_spread(image, X, Y, refX, refY));
    [~, D] = plugin(image, [], X, Y, refX, refY);
    if ~isequal(D, want)
      error('case %d: the spread differs from the M-code at %d elements, by up to %g', c, nnz(D ~= want), ...
            max(abs(D(:) - want(:))));
    end
  end
end

function correlation_matches_the_m_code()
  % Both take the products P of the windows and the example from
  % single-precision FFTs: each output errs by about eps(single) log2(N)
  % times the root mean square of the transformed values and the largest
  % gain of the example's spectrum, at most sqrt(X Y) times its norm (1);
  % N is the transform's points (the whole image padded, in the M-code;
  % tiles of at most max(256, 2X) x max(256, 2Y) in the plug-in). A
  % correlation is P over the window's deviation sqrt(V), V from the same
  % running sums in both. So the two differ by at most twice
  % 8 eps(single) (log2(N) + 2) rms(image) sqrt(X Y) / sqrt(V), a factor 8
  % over that estimate (the differences seen are below a hundredth of it);
  % flat windows are 0 in both.
  cases = shapes();
  differing = 0;
  for c = 1:size(cases, 1)
    [image, X, Y, refX, refY] = cases{c, :};
    T = example_of(X, Y, c);
    want = without_plugins({'window_statistics'}, @() appearance_map(image, T, refX, refY));
    C = plugin(image, T, X, Y, refX, refY);
    [m, n] = size(image);
    if ~isequal(C == 0, want == 0)
      error('case %d: the zeros (flat windows and the border) differ', c);
    end
    differing = differing + nnz(C ~= want);
    if m < X || n < Y
      continue;
    end
    points = max(fft_size(m) * fft_size(n), max(256, 2 * X) * max(256, 2 * Y));
    S1 = window_sums(image, X, Y);
    V = window_sums(image .* image, X, Y) - S1 .* S1 / (X * Y);
    bound = zeros(m, n);
    bound(refX:refX + m - X, refY:refY + n - Y) = 2 * 8 * eps('single') * (log2(points) + 2) * ...
                                                 sqrt(mean(image(:) .^ 2) * X * Y) ./ sqrt(V);
    worst = max(abs(C(:) - want(:)) ./ bound(:));
    if ~(worst <= 1)
      error('case %d: the correlation differs from the M-code by %g of the bound', c, worst);
    end
  end
  if differing == 0
    error('the plug-in gives the M-code''s very bits: the test would not see the FFTs apart');
  end
end

function nan_in_the_image()
  % One NaN: the M-code's spread is 0 wherever the image's mean is NaN
  % (max(0, NaN) is 0), the plug-in's too, bit for bit; its correlation is
  % NaN in the windows whose sums or tiles read the NaN, a subset of the
  % M-code's (whose one transform reads it everywhere).
  rand('state', 6);
  image = rand(300, 280);
  image(200, 150) = NaN;
  T = example_of(9, 8, 4);
  [C, D] = plugin(image, T, 9, 8, 5, 4);
  want = without_plugins({'window_statistics'}, @() {appearance_map(image, T, 5, 4), window_spread(image, 9, 8, 5, 4)});
  if ~isequal(D, want{2}) || any(isnan(D(:)))
    error('the spread of an image with a NaN differs from the M-code''s');
  end
  if ~any(isnan(C(:))) || any(isnan(C(:)) & ~isnan(want{1}(:)))
    error('the correlation is NaN where the M-code''s is not, or nowhere');
  end
  % A window whose sums and tile miss the NaN has the bits of the image
  % without it; most windows are such.
  clean = image;
  clean(200, 150) = 0.5;
  numbers = ~isnan(C);
  C_clean = plugin(clean, T, 9, 8, 5, 4);
  if ~isequal(C(numbers), C_clean(numbers)) || nnz(numbers) < numel(C) / 2
    error('away from the NaN the correlation is not that of the image without it');
  end
end

function m_functions_use_the_plugin()
  image = rand(60, 70);
  T = example_of(8, 6, 1);
  [C, D] = plugin(image, T, 8, 6, 4, 2);
  assert_bits(appearance_map(image, T, 4, 2), C, 'appearance_map');
  assert_bits(window_spread(image, 8, 6, 4, 2), D, 'window_spread');
  % A single or sparse image stays with the M-code (which sums in single
  % for a single one; its correlation takes no sparse image).
  for other = {single(image), sparse(image)}
    what = class(other{1});
    if issparse(other{1})
      what = 'sparse';
    else
      assert_bits(appearance_map(other{1}, T, 4, 2), without_plugins({'window_statistics'}, @() appearance_map(other{1}, T, 4, 2)), ...
                  ['appearance_map of a ' what ' image']);
    end
    assert_bits(window_spread(other{1}, 8, 6, 4, 2), without_plugins({'window_statistics'}, @() window_spread(other{1}, 8, 6, 4, 2)), ...
                ['window_spread of a ' what ' image']);
  end
end

function window_maps_gives_both_at_once()
  % One call for both maps: the bits of the two functions, with the plug-in
  % and without it; without the appearance, C is zeros.
  image = rand(50, 45);
  model = struct('appearance', example_of(9, 7, 3), 'size', [9 7], 'refX', 5, 'refY', 4);
  for withAppearance = [true false]
    want = {zeros(50, 45), window_spread(image, 9, 7, 5, 4)};
    if withAppearance
      want{1} = appearance_map(image, model.appearance, 5, 4);
    end
    [C, D] = window_maps(image, model, withAppearance);
    assert_bits({C, D}, want, sprintf('window_maps, appearance %d', withAppearance));
    [C, D] = without_plugins({'window_statistics'}, @() window_maps(image, model, withAppearance));
    m_code = without_plugins({'window_statistics'}, @() {appearance_map(image, model.appearance, 5, 4), window_spread(image, 9, 7, 5, 4)});
    if withAppearance
      assert_bits({C, D}, m_code, 'window_maps without the plug-in');
    else
      assert_bits({C, D}, {zeros(50, 45), m_code{2}}, 'window_maps without the plug-in nor the appearance');
    end
  end
end

function detections_match_the_m_code()
  % The default options (appearance and spread in the scores): the same
  % windows, their scores up to the correlation's rounding, against the
  % detector without window_statistics (nor score_levels, which computes
  % the same statistics).
  [model, scene] = template_example();
  scene = [scene, fliplr(scene); flipud(scene), scene];
  for opts = {{}, {'threshold', -Inf, 'maxDetections', 50}}
    want = without_plugins({'window_statistics', 'score_levels'}, @() template_detect(model, scene, opts{1}{:}));
    got = template_detect(model, scene, opts{1}{:});
    if ~isequal(size(got), size(want)) || ~isequal(got(:, 1:6), want(:, 1:6)) || ...
        max(abs(got(:, 7) - want(:, 7))) > 1e-4 * max(1, max(abs(want(:, 7))))
      error('the detections differ from the M-code''s: %s against %s', mat2str(got, 5), mat2str(want, 5));
    end
  end
end

function same_bits_at_every_thread_count()
  image = photograph();
  T = example_of(75, 75, 2);
  old = getenv('KERNELS_THREADS');
  back = onCleanup(@() setenv('KERNELS_THREADS', old));
  setenv('KERNELS_THREADS', '1');
  [C1, D1] = plugin(image, T, 75, 75, 38, 38);
  for threads = {'2', '3', '8'}
    setenv('KERNELS_THREADS', threads{1});
    [C, D] = plugin(image, T, 75, 75, 38, 38);
    assert_bits({C, D}, {C1, D1}, sprintf('%s threads', threads{1}));
  end
end

function bad_calls()
  image = rand(6, 5);
  T = rand(3, 2);
  good = {6, 5, 3, 2, 2, 1, 1, 1, image, T};
  cases = {  % arguments ([] for fresh maps), reason, text the message names
    good, 'notEnoughInputs', 'correlationMap';
    {6, 5, 3, 2, 4, 1, 1, 1, image, T, [], []}, 'outOfRange', 'argument 5 (referenceRow)';
    {6, 5, 3, 0, 1, 1, 1, 1, image, T, [], []}, 'outOfRange', 'argument 4 (windowColumns)';
    {6, 5, 3, 2, 2, 1, 2, 1, image, T, [], []}, 'outOfRange', 'argument 7 (withCorrelation)';
    {6, 5, 3, 2, 2, 1, 1, 1, image(1:29), T, [], []}, 'tooSmall', 'argument 9 (image)';
    {6, 5, 3, 2, 2, 1, 1, 1, single(image), T, [], []}, 'wrongClass', 'argument 9';
    {6, 5, 3, 2, 2, 1, 1, 1, image, T(1:5), [], []}, 'tooSmall', 'argument 10 (example)';
    {6, 5, 3, 2, 2, 1, 1, 1, image, T, zeros(6, 5, 'single'), []}, 'wrongClass', 'argument 11 (correlationMap)';
    {6, 5, 3, 2, 2, 1, 1, 1, image, T, [], zeros(5, 5)}, 'tooSmall', 'argument 12 (spreadMap)';
    {6, 5, 3, 2, 2, 1, 1, 1, image, T, [], 'image'}, 'sharedData', 'shares its data'};
  check_bad_calls('window_statistics', cases, @(args) fresh_maps(args));
  check_no_outputs('window_statistics', [good, {zeros(6, 5), zeros(6, 5)}]);
  % Without the correlation the example and its map are not judged.
  D = zeros(6, 5);
  window_statistics(6, 5, 3, 2, 2, 1, 0, 1, image, 'anything', {}, D);
  assert_bits(D, window_spread(image, 3, 2, 2, 1), 'the spread alone');
end

function args = fresh_maps(args)
  if numel(args) == 12
    for k = 11:12
      if isempty(args{k}) && isnumeric(args{k})
        args{k} = zeros(6, 5);
      elseif ischar(args{k})
        args{k} = args{9};
      end
    end
  end
end

function help_is_found()
  check_help('window_statistics', 'WINDOW_STATISTICS(M, N, X, Y');
end

function m_code_stands_in()
  image = rand(30, 25);
  T = example_of(6, 5, 1);
  C = appearance_map(image, T, 3, 3);
  D = window_spread(image, 6, 5, 3, 3);
  if ~isequal(size(C), [30 25]) || ~isequal(size(D), [30 25]) || any(abs(C(:)) > 1 + 1e-6) || any(D(:) < 0) || ...
      ~any(D(:) > 0)
    error('the M-code gives no window statistics');
  end
end
