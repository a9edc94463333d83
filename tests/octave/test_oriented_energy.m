function tests = test_oriented_energy()
%TEST_ORIENTED_ENERGY  oriented_energy loaded from the plug-in folder: the
%   maps of filter_energy_padded's own single-precision FFTs within a stated
%   bound, on noise and on a bright spot, the switch in filter_energy_padded,
%   the same bits at every thread count, and the bad calls. Where the
%   plug-in is not built (no FFTW), the group runs the M-code path alone.
  here = fileparts(mfilename('fullpath'));
  addpath(fullfile(here, '..', '..', 'pipeline'), fullfile(here, '..', '..', 'pipeline', 'private'));
  if exist('oriented_energy') ~= 3 %#ok<EXIST>
    tests = {@m_code_stands_in};
    return;
  end
  tests = {@plugin_matches_the_m_code, @bright_spot_on_a_dark_field, @filter_energy_padded_uses_the_plugin, ...
           @same_bits_at_every_thread_count, @maps_own_their_data, @bad_calls, @help_is_found};
end

function padded = mirrored(image, h)
  % The image less its mean with its mirrored border, as FILTER_ENERGY makes it.
  [X, Y] = size(image);
  A = resample_matrix(X, X, h, X + 2 * h);
  B = resample_matrix(Y, Y, h, Y + 2 * h);
  padded = full(A * (image - mean(image(:))) * B.');
end

function E = plugin(padded, bank, X, Y)
  [O, ns] = size(bank.kernels);
  K = cat(3, bank.kernels{:});
  E = alloc_map_grid(X, Y, O);
  oriented_energy(X, Y, bank.h, O, ns, padded, real(K), imag(K), E);
end

function E = m_code(padded, bank, X, Y)
  % filter_energy_padded with the plug-in off the path: its own FFTs.
  folder = path_entry(fileparts(which('oriented_energy')));
  rmpath(folder);
  back = onCleanup(@() addpath(folder));
  if exist('oriented_energy') == 3 %#ok<EXIST>
    error('the plug-in is still on the path');
  end
  E = filter_energy_padded(padded, bank, X, Y, 'single');
end

function check_within_bound(E, want, what)
  % Both are single-precision FFT results: each errs by about eps(single)
  % log2(N) of the transformed tile's norm, N the points of a tile (at most
  % 600 x 600 in the M-code, 256 x 256 in the plug-in), and an energy, a
  % squared response, doubles the relative error. So relative to the
  % largest energy of the map each is within 8 eps (log2(600^2) + 2), a
  % factor 4 over that estimate, and the two within twice that, 3.9e-5
  % (the differences seen are below 1e-6).
  bound = 2 * 8 * eps('single') * (log2(600^2) + 2);
  for o = 1:numel(want)
    largest = max(double(want{o}(:)));
    worst = max(abs(double(E{o}(:)) - double(want{o}(:))));
    if ~isa(E{o}, 'single') || ~isequal(size(E{o}), size(want{o})) || ~(worst <= bound * largest)
      error('%s, orientation %d: differs by %g of the largest energy %g (bound %g)', what, o, ...
            worst / largest, largest, bound);
    end
  end
end

function plugin_matches_the_m_code()
  cases = {  % X, Y, bank
    40, 30, filter_bank(8, 6);
    215, 215, filter_bank(8, 6);                        % the smallest level of a 512 x 512 pyramid
    333, 120, filter_bank(4, 4, 'scales', [1 0.6]);     % two scales
    17, 260, filter_bank(6, 8);
    1, 1, filter_bank(2, 3);
    45, 38, filter_bank(4, 2)};                         % 5 x 5 taps: the direct sums
  rand('state', 3);
  for c = 1:size(cases, 1)
    [X, Y, bank] = cases{c, :};
    padded = mirrored(rand(X, Y), bank.h);
    check_within_bound(plugin(padded, bank, X, Y), m_code(padded, bank, X, Y), sprintf('case %d', c));
  end
end

function bright_spot_on_a_dark_field()
  % All the energy near two pixels: the FFTs' rounding spreads over whole
  % tiles, and stays within the bound of the spot's energy.
  bank = filter_bank(8, 6);
  X = 300; Y = 280;
  image = 1e-6 * rand(X, Y);
  image(140, 150) = 1000;
  image(20, 30) = 200;
  padded = mirrored(image, bank.h);
  check_within_bound(plugin(padded, bank, X, Y), m_code(padded, bank, X, Y), 'bright spot');
end

function filter_energy_padded_uses_the_plugin()
  bank = filter_bank(8, 6);
  X = 50; Y = 61;
  padded = mirrored(rand(X, Y), bank.h);
  assert_bits(filter_energy_padded(padded, bank, X, Y, 'single'), plugin(padded, bank, X, Y), 'single maps');
  % A larger array: only its (X + 2h) x (Y + 2h) corner is the image.
  larger = [padded, rand(X + 2 * bank.h, 3); rand(2, Y + 2 * bank.h + 3)];
  assert_bits(filter_energy_padded(larger, bank, X, Y, 'single'), plugin(padded, bank, X, Y), 'larger array');
  % Double precision stays with the M-code.
  D = filter_energy_padded(padded, bank, X, Y, 'double');
  if ~isa(D{1}, 'double')
    error('double maps are %s', class(D{1}));
  end
end

function same_bits_at_every_thread_count()
  bank = filter_bank(8, 6);
  X = 512; Y = 384;
  padded = mirrored(rand(X, Y), bank.h);
  old = getenv('KERNELS_THREADS');
  back = onCleanup(@() setenv('KERNELS_THREADS', old));
  setenv('KERNELS_THREADS', '1');
  want = bits(plugin(padded, bank, X, Y));
  for threads = {'2', '7'}
    setenv('KERNELS_THREADS', threads{1});
    assert_bits(plugin(padded, bank, X, Y), want, sprintf('%s threads', threads{1}));
  end
end

function maps_own_their_data()
  % level_maps passes the maps on to plug-ins that write in place.
  bank = filter_bank(8, 6);
  E = filter_energy(rand(30, 40), bank, 'single');
  saturate(1, 30, 40, 8, 6, E);
end

function bad_calls()
  K = complex(ones(3, 3, 2), ones(3, 3, 2));
  good = {4, 5, 1, 2, 1, zeros(6, 7), real(K), imag(K)};
  shared = alloc_map_grid(4, 5, 2); shared{2} = shared{1};
  cases = {  % arguments ([] for fresh maps), reason, text the message names
    good, 'notEnoughInputs', 'energyMaps';
    {4, 5, -1, 2, 1, zeros(6, 7), real(K), imag(K), []}, 'outOfRange', 'argument 3 (halfWidth)';
    {4, 5, 1, 0, 1, zeros(6, 7), real(K), imag(K), []}, 'outOfRange', 'argument 4';
    {4, 5, 1, 2, 1, zeros(6, 6), real(K), imag(K), []}, 'tooSmall', 'argument 6 (padded)';
    {4, 5, 1, 2, 1, single(zeros(6, 7)), real(K), imag(K), []}, 'wrongClass', 'argument 6';
    {4, 5, 1, 2, 2, zeros(6, 7), real(K), imag(K), []}, 'tooSmall', 'argument 7 (kernelsReal)';
    {4, 5, 1, 2, 1, zeros(6, 7), real(K), K, []}, 'wrongClass', 'argument 8 (kernelsImag)';
    {4, 5, 1, 2, 1, zeros(6, 7), real(K), imag(K), {zeros(4, 5, 'single')}}, 'tooSmall', 'argument 9';
    {4, 5, 1, 2, 1, zeros(6, 7), real(K), imag(K), shared}, 'sharedData', 'shares its data'};
  check_bad_calls('oriented_energy', cases, @fresh_maps);
  check_no_outputs('oriented_energy', [good, {alloc_map_grid(4, 5, 2)}]);
  E = alloc_map_grid(4, 5, 2);
  oriented_energy(good{:}, E);   % the good call itself passes
end

function args = fresh_maps(args)
  if numel(args) == 9 && isempty(args{9})
    args{9} = alloc_map_grid(4, 5, 2);
  end
end

function help_is_found()
  check_help('oriented_energy', 'ORIENTED_ENERGY(X, Y, H');
end

function m_code_stands_in()
  bank = filter_bank(4, 3);
  E = filter_energy(rand(20, 25), bank, 'single');
  if numel(E) ~= 4 || ~isa(E{1}, 'single') || ~isequal(size(E{1}), [20 25]) || any(E{1}(:) < 0)
    error('the M-code filtering gives no maps');
  end
end
