function tests = test_score_levels()
%TEST_SCORE_LEVELS  score_levels loaded from the plug-in folder: each level's
%   maps as the kernels called one after the other give them (level_scores'
%   own path, tiled levels with the level's floor included), the detections of template_detect with it and without it in
%   every scoring mode, with and without the model's picture, at several
%   angles, on tiled and whole levels, the same bits at every thread count,
%   and the bad calls. Where the plug-in is not built (no FFTW), the group
%   checks that the detector's own path is taken.
  here = fileparts(mfilename('fullpath'));
  addpath(fullfile(here, '..', '..', 'pipeline'), fullfile(here, '..', '..', 'pipeline', 'private'));
  if exist('score_levels') ~= 3 %#ok<EXIST>
    tests = {@level_by_level_stands_in};
    return;
  end
  tests = {@levels_as_level_scores_computes_them, @a_large_level_across_calls, @floors_as_level_maps_finds_them, ...
           @detections_as_without_the_plugin, @same_bits_at_every_thread_count, @bad_calls, @help_is_found};
end

function image = photograph()
  % The astronaut in grey where scikit-image's samples are installed, else
  % smooth noise of its size.
  file = fullfile(default_data_dir(), 'astronaut.png');
  if exist(file, 'file')
    image = gray_image(template_read_image(file), 'test', 'IMAGE');
  else
    image = smooth_noise(512, 512, 3);
  end
end

function search = search_of(model, normalize, appearance, angles, tileSize)
  % What template_detect hands level_scores (its level_search).
  search.bank = filter_bank(model.O, model.h, 'scales', model.filterScales, 'aspect', model.filterAspect, ...
                            'threshold', model.overlapThreshold);
  search.turned = cell(numel(angles), 3);
  for a = 1:numel(angles)
    [search.turned{a, :}] = turn_elements(model, angles(a));
  end
  hasPicture = isfield(model, 'appearance');
  if normalize
    search.mode = 'standardised';
  elseif isfield(model, 'scoring')
    search.mode = 'calibrated';
  else
    search.mode = 'template';
  end
  search.correlate = hasPicture && (strcmp(search.mode, 'calibrated') || (normalize && appearance > 0));
  search.appearance = 0;
  if normalize && hasPicture
    search.appearance = appearance;
  end
  search.threshold = -Inf;                   % every local maximum
  search.tileSize = tileSize;
end

function levels_as_level_scores_computes_them()
  % A level's maxima (ranking score, T, C, D and key of every local maximum)
  % from the batched maps and from level_scores' own calls, bit for bit;
  % with tiles of 50 positions a side the larger levels are cut into tiles.
  [model, scene] = template_example();
  scene = [scene, fliplr(scene); flipud(scene), scene];
  scales = [0.6 0.85 1 1.4 2.2];
  cases = {  % model, normalize, appearance, angles, tile size
    'as learned', false, 0.5, 0, Inf;
    'as learned', false, 0.5, [0 pi/3], 50;
    'as learned', true, 0.5, [-pi/8 0 pi/4], Inf;
    'as learned', true, 0.5, 0, 50;
    'as learned', true, 0, pi/2, Inf;
    'no picture', false, 0.5, [0 pi/4], 50;
    'no calibration', false, 0.5, 0, Inf;
    'no picture', true, 0.5, -pi/4, 50};
  for c = 1:rows(cases)
    m = model_variant(model, cases{c, 1});
    search = search_of(m, cases{c, 2}, cases{c, 3}, cases{c, 4}, cases{c, 5});
    maps = batched_level_maps(m, search, scene, scales);
    if numel(maps) ~= numel(scales) || any(cellfun(@isempty, maps))
      error('case %d: the levels were not batched in one call', c);
    end
    if isfinite(cases{c, 5}) && numel(maps{1}) < 4
      error('case %d: the largest level is not cut into tiles', c);
    end
    for k = 1:numel(scales)
      want = level_scores(m, search, scene, scales(k));
      got = level_scores(m, search, scene, scales(k), maps{k});
      if ~isequal(got, want) || sum(cellfun(@rows, got.peaks)) == 0
        error('case %d (%s), scale %g: the level differs from level_scores'' own', c, cases{c, 1}, scales(k));
      end
    end
  end
end

function a_large_level_across_calls()
  % A first level whose tiles one call cannot hold (a small batch here, as
  % the largest levels of a large photograph are) is left to level_scores,
  % which takes its tiles from the plug-in a run at a time: with the floors
  % it found first for standardised scores, else each run with the largest
  % local mean of the runs before it and the tiles that saw a smaller one
  % scored again (this mirrored mosaic's tiles tie to the last bits, so the
  % tiles' order guesses wrong and many are). Its maxima are those of the
  % level-by-level calls, bit for bit. With the smaller batch the runs hold
  % one tile or two (a run of one is a group of its own with its top), and
  % only the first tiles' padded images are kept from the first pass.
  [model, scene] = template_example();
  scene = [scene, fliplr(scene); flipud(scene), scene];
  cases = {  % model, normalize, angles
    'as learned', false, [0 pi/3];
    'as learned', true, 0;
    'no picture', false, 0};
  for c = 1:rows(cases)
    m = model_variant(model, cases{c, 1});
    search = search_of(m, cases{c, 2}, 0.5, cases{c, 3}, 50);
    [lm, ln] = level_resampling(m, rows(scene), columns(scene), 0.6);
    want = without_plugins({'score_levels', 'largest_local_means'}, @() level_scores(m, search, scene, 0.6));
    tiles = tiles_of(m, search, scene, 0.6);
    tile = prod(diff(tiles(1).part, 1, 2) + 1 + 2 * m.h);  % a tile's padded image
    % The level's tiles in three runs or more; in runs of one tile, the
    % first two tiles' padded images kept.
    for batch = [ceil(lm * ln * m.O / 3), 5 * tile]
      search.batchValues = batch;
      maps = batched_level_maps(m, search, scene, [0.6 1]);
      if ~isequal(maps, {[]})
        error('case %d: the large level was batched', c);
      end
      got = level_scores(m, search, scene, 0.6);
      if ~isequal(got, want) || sum(cellfun(@rows, got.peaks)) == 0
        error('case %d (%s), batch %d: the level differs from the level-by-level calls', c, cases{c, 1}, batch);
      end
    end
  end
end

function [tiles, shared] = tiles_of(model, search, image, scale)
  % The tiles of a level and what they share, as level_scores makes them.
  [r, c] = size(image);
  [m, n, A, B] = level_resampling(model, r, c, scale);
  rows = model.refX:m - model.size(1) + model.refX;
  cols = model.refY:n - model.size(2) + model.refY;
  tiles = level_tiles(model, search.turned, rows, cols, m, n, search.tileSize);
  shared = struct('A', A, 'B', B, 'm', m, 'n', n, 'mean', mean(image(:)), 'floorFraction', model.floorFraction, ...
                  'keep', false);
end

function floors_as_level_maps_finds_them()
  % A tiled level's floor fractions from largest_local_means, in one call
  % and in runs of one or two tiles (a small batch), at one and at eight
  % threads, and from level_maps tile by tile: the same bits.
  [model, scene] = template_example();
  scene = [scene, fliplr(scene); flipud(scene), scene];
  search = search_of(model, false, 0.5, 0, 40);
  [tiles, shared] = tiles_of(model, search, scene, 0.6);
  want = without_plugins({'largest_local_means'}, @() level_floors(model, search, scene, 0.6, tiles, shared));
  if numel(tiles) < 4 || numel(unique(want)) < 3
    error('%d tiles, %d floors: the level would not show a tile''s floor out of place', numel(tiles), numel(unique(want)));
  end
  old = getenv('KERNELS_THREADS');
  back = onCleanup(@() setenv('KERNELS_THREADS', old));
  tile = prod(diff(tiles(1).part, 1, 2) + 1 + 2 * model.h);
  for batch = {Inf, 3 * tile}                       % 3 tiles' singles: runs of one tile or two
    search.batchValues = batch{1};
    for threads = {'1', '8'}
      setenv('KERNELS_THREADS', threads{1});
      got = level_floors(model, search, scene, 0.6, tiles, shared);
      assert_bits(got, want, sprintf('batch of %g values, %s threads', batch{1}, threads{1}));
    end
  end
end

function detections_as_without_the_plugin()
  % The detector's results, features and scales with the plug-in and with
  % the level-by-level calls: the same bits.
  [model, scene] = template_example();
  big = [scene, fliplr(scene); flipud(scene), scene];
  tiny = scene(20:70, 25:75);
  photo = photograph();
  cases = {  % image, model, options
    photo, 'as learned', {'threshold', -Inf};
    photo, 'as learned', {'rotations', [-pi/6 0 pi/6], 'threshold', -Inf, 'maxDetections', 40};
    big, 'as learned', {'normalize', true};
    big, 'no picture', {'threshold', -Inf};
    big, 'no calibration', {'rotations', [0 pi/2 pi]};
    tiny, 'as learned', {'threshold', -Inf};
    big, 'as learned', {'tileSize', 60, 'threshold', -Inf};  % tiled and whole levels
    big, 'as learned', {'tileSize', 60, 'normalize', true, 'rotations', [0 pi/4]}};
  for c = 1:rows(cases)
    m = model_variant(model, cases{c, 2});
    [want{1:3}] = without_plugins({'score_levels'}, @() template_detect(m, cases{c, 1}, cases{c, 3}{:}));
    [got{1:3}] = template_detect(m, cases{c, 1}, cases{c, 3}{:});
    if ~isequal(got{1}, want{1}) || ~isequal(got{3}, want{3}) || ~isequal(got{2}.scales, want{2}.scales)
      error('case %d: the detections differ: %s against %s', c, mat2str(got{1}, 5), mat2str(want{1}, 5));
    end
    if isempty(want{1})
      error('case %d finds nothing: it would not see a difference', c);
    end
  end
end

function same_bits_at_every_thread_count()
  [model, scene] = template_example();
  image = [scene, fliplr(scene); flipud(scene), scene];
  search = search_of(model, false, 0.5, [0 pi/3], 80);
  scales = [0.5 0.7 0.85 1 1.2 1.4 1.7 2 2.4];
  old = getenv('KERNELS_THREADS');
  back = onCleanup(@() setenv('KERNELS_THREADS', old));
  setenv('KERNELS_THREADS', '1');
  tile_maps = @(level) cellfun(@(s) [s.T, {s.C, s.D}], level, 'UniformOutput', false);
  maps_of = @() cellfun(tile_maps, batched_level_maps(model, search, image, scales), 'UniformOutput', false);
  want = {maps_of(), template_detect(model, image, 'threshold', -Inf)};
  for threads = {'2', '3', '8'}
    setenv('KERNELS_THREADS', threads{1});
    got = {maps_of(), template_detect(model, image, 'threshold', -Inf)};
    assert_bits(got, want, sprintf('%s threads', threads{1}));
  end
end

function bad_calls()
  levels = [12 11 3 8 2 8 0 0 0.2 0.3; 10 9 3 6 2 6 1 0 0.1 0.3];
  good = score_levels_args(levels, 2);
  spoil = @(k, v) [good(1:k - 1), {v}, good(k + 1:end)];
  spreads = good{39};
  cases = {  % arguments, reason, text the message names
    good(1:38), 'notEnoughInputs', 'spreadMaps';
    good(1:41), 'notEnoughInputs', 'usedFractions';
    spoil(2, 1025), 'outOfRange', 'argument 2 (halfWidth)';
    spoil(10, 5), 'outOfRange', 'argument 10 (orientationShiftLimit)';
    spoil(13, [0 2 4 1 3 0]'), 'outOfRange', 'argument 13 (elementOrientation)';
    spoil(25, [4 14]), 'outOfRange', 'argument 25 (paddedRows)';
    spoil(28, [11 6]), 'outOfRange', 'argument 28 (keptRows)';
    spoil(33, [0.2 NaN]), 'outOfRange', 'argument 33 (floorFractions)';
    spoil(34, [0 -1]), 'outOfRange', 'argument 34 (floorGroups)';
    spoil(35, [0.3 0.5]), 'outOfRange', 'argument 35 (searchFractions)';
    spoil(36, {good{36}{1}}), 'tooSmall', 'argument 36 (paddedLevels) must have at least 2 cells';
    spoil(37, cellfun(@double, good{37}, 'UniformOutput', false)), 'wrongClass', 'argument 37 (templateScores)';
    spoil(39, {spreads{1}, zeros(2)}), 'tooSmall', 'argument 39 (spreadMaps)';
    spoil(40, [-Inf Inf]), 'outOfRange', 'argument 40 (floorTops)';
    spoil(42, 0), 'tooSmall', 'argument 42 (usedFractions)'};
  check_bad_calls('score_levels', cases, @(args) args);
  check_no_outputs('score_levels', good);
  % Two outputs in one array are refused before anything is written.
  shared = good;
  D = zeros(8, 8);
  shared{39} = {D, D};
  shared{38} = {zeros(8, 8), zeros(6, 6)};
  expect_error(@() score_levels(shared{:}), 'score_levels:sharedData');
  if any(shared{38}{1}(:))
    error('a refused call wrote');
  end
end

function help_is_found()
  check_help('score_levels', 'SCORE_LEVELS(O, H, NS');
  check_help('largest_local_means', 'LARGEST_LOCAL_MEANS(O, H, NS');
end

function level_by_level_stands_in()
  [model, scene] = template_example();
  search = search_of(model, false, 0.5, 0, Inf);
  if ~isequal(batched_level_maps(model, search, scene, [1 1.5]), {[]})
    error('without the plug-in a level was batched');
  end
  dets = template_detect(model, scene);
  if isempty(dets)
    error('the detector finds nothing without the plug-in');
  end
end
