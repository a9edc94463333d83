function tests = test_detect_scenes()
%TEST_DETECT_SCENES  Many scenes searched in one go (detect_scenes, whose
%   levels share score_levels calls) give what template_detect gives each
%   of them, bit for bit: whole and tiled levels, several angles, every
%   scoring mode, images the model does not fit, batches that end inside
%   a scene, and at every thread count. Where the plug-in is not built the
%   levels are scored one by one and the results are the same.
  here = fileparts(mfilename('fullpath'));
  addpath(fullfile(here, '..', '..', 'pipeline'), fullfile(here, '..', '..', 'pipeline', 'private'));
  tests = {@scenes_as_template_detect_finds_them, @batches_cut_inside_a_scene, ...
           @levels_of_several_images_share_a_call, @same_bits_at_every_thread_count};
end

function images = scenes()
  % Four scenes of different sizes made of the example's scene, and one
  % smaller than the model at every scale.
  [~, scene] = template_example();
  big = [scene, fliplr(scene); flipud(scene), scene];
  images = {big, scene(:, 10:end), flipud(scene(5:90, :)), scene(20:28, 20:28), [scene, fliplr(scene)]};
end

function check_as_template_detect(model, images, options, label)
  % DETECT_SCENES' detections and features against template_detect's, and
  % something found, so that a difference would show.
  [dets, features] = detect_scenes(model, images, options{:});
  if ~isequal(size(dets), [1 numel(images)]) || ~isequal(size(features), [1 numel(images)])
    error('%s: %d images give %d x %d detections', label, numel(images), rows(dets), columns(dets));
  end
  for k = 1:numel(images)
    [want, ~, wantFeatures] = template_detect(model, images{k}, options{:});
    if ~isequal(dets{k}, want) || ~isequal(features{k}, wantFeatures)
      error('%s, image %d: %d detections differ from template_detect''s %d', label, k, rows(dets{k}), rows(want));
    end
  end
  if sum(cellfun(@rows, dets)) == 0
    error('%s finds nothing: it would not see a difference', label);
  end
end

function scenes_as_template_detect_finds_them()
  [model, ~] = template_example();
  images = scenes();
  cases = {  % model, options
    'as learned', {'threshold', -Inf, 'maxDetections', 400};
    'as learned', {'rotations', [-pi/8 0 pi/8], 'threshold', -Inf, 'maxDetections', 60};
    'as learned', {'tileSize', 30, 'threshold', -Inf};          % tiled levels of several scenes in one call
    'as learned', {'normalize', true, 'tileSize', 40, 'rotations', [0 pi/4]};
    'no picture', {'threshold', -Inf, 'scales', [0.8 1 1.3]};
    'no calibration', {'rotations', [0 pi/2]}};
  for c = 1:rows(cases)
    check_as_template_detect(model_variant(model, cases{c, 1}), images, cases{c, 2}, sprintf('case %d (%s)', c, cases{c, 1}));
  end
  [dets, features] = detect_scenes(model, images(4), 'threshold', -Inf);
  if ~isequal(size(dets{1}), [0 7]) || ~isequal(size(features{1}), [0 3])
    error('an image smaller than the model gives %s', mat2str(size(dets{1})));
  end
end

function batches_cut_inside_a_scene()
  % Batches of a few levels end inside a scene and begin inside the next;
  % a level larger than a batch is scored by level_scores on its own.
  [model, ~] = template_example();
  images = scenes();
  options = {'threshold', -Inf, 'rotations', [0 pi/6], 'tileSize', 50};
  [search, opts] = detect_search(model, 'template_detect', options);
  scales = cellfun(@(im) detect_scales(model, [], size(im)), images, 'UniformOutput', false);
  [lm, ln] = level_resampling(model, rows(images{1}), columns(images{1}), scales{1}(1));
  for limit = [ceil(lm * ln * model.O / 2), 3 * lm * ln * model.O]
    search.batchValues = limit;
    [dets, features] = search_scenes(model, search, opts, images, scales);
    for k = 1:numel(images)
      [want, ~, wantFeatures] = template_detect(model, images{k}, options{:});
      if ~isequal(dets{k}, want) || ~isequal(features{k}, wantFeatures) || (k ~= 4 && isempty(want))
        error('batches of %d values, image %d: the detections differ from template_detect''s', limit, k);
      end
    end
  end
end

function levels_of_several_images_share_a_call()
  % The maps of levels of two images in one call, tiled ones among them,
  % are those each image's levels get in calls of their own: the tiles of
  % one level share a floor with no other image's.
  if exist('score_levels') ~= 3 %#ok<EXIST>
    [model, scene] = template_example();
    [search, ~] = detect_search(model, 'template_detect', {});
    if ~isequal(batched_level_maps(model, search, {scene, scene}, [1 1], [1 2]), {[]})
      error('without the plug-in a level was batched');
    end
    return;
  end
  [model, ~] = template_example();
  images = scenes();
  [search, ~] = detect_search(model, 'template_detect', {'rotations', [0 pi/3], 'tileSize', 40});
  pick = [1 5 1 2 5];
  scales = [0.7 0.7 1 1.2 1.5];
  maps = batched_level_maps(model, search, images, scales, pick);
  if numel(maps) ~= numel(scales) || numel(maps{1}) < 2 || numel(maps{2}) < 2
    error('the levels were not batched in one call, or the first two were not tiled');
  end
  for j = 1:numel(scales)
    alone = batched_level_maps(model, search, images{pick(j)}, scales(j));
    if ~isequal(maps{j}, alone{1})
      error('level %d (image %d, scale %g): its maps differ from those of a call of its own', j, pick(j), scales(j));
    end
  end
end

function same_bits_at_every_thread_count()
  [model, ~] = template_example();
  images = scenes();
  options = {'threshold', -Inf, 'rotations', [0 pi/5], 'tileSize', 45};
  old = getenv('KERNELS_THREADS');
  back = onCleanup(@() setenv('KERNELS_THREADS', old));
  setenv('KERNELS_THREADS', '1');
  want = cell(1, 2);
  [want{:}] = detect_scenes(model, images, options{:});
  for threads = {'3', '8'}
    setenv('KERNELS_THREADS', threads{1});
    got = cell(1, 2);
    [got{:}] = detect_scenes(model, images, options{:});
    assert_bits(got, want, sprintf('%s threads', threads{1}));
  end
end
