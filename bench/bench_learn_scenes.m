function bench_learn_scenes(rounds, model)
%BENCH_LEARN_SCENES  Seconds of the learning's scene searches: one call per scene against all scenes in one go.
%   BENCH_LEARN_SCENES(ROUNDS, MODEL) makes the 14 mining scenes of the
%   main job's learning (two of each of its seven background photographs,
%   three training faces blended into each, as ELEMENT_WEIGHTS makes them)
%   and searches them as a mining round does (by the template's own score,
%   threshold -Inf, the best 400 windows, angle 0 and one orientation step
%   either way), at
%   KERNELS_THREADS 1 and 8, two ways in turn:
%     - one TEMPLATE_DETECT call per scene, each scene's levels in its own
%       SCORE_LEVELS calls;
%     - DETECT_SCENES, the levels of all the scenes batched into shared
%       SCORE_LEVELS calls.
%   Each round runs both in turn, so a drifting machine load slows them
%   alike; it prints the medians of ROUNDS (5) rounds after one warm-up,
%   the ratio of the first over the second, and whether the detections and
%   features are the same (isequal).
%
%   MODEL is the face model of the main job; without it, BENCH_FACE_MODEL's
%   (the one saved in /tmp/face_model.mat, else RUN_PIPELINE learns it):
%
%     octave-cli --no-history --eval "addpath('build/mex', 'bench'); bench_learn_scenes"
%
%   A benchmark, not a test: it asserts nothing.
%
%   See also DETECT_SCENES, TEMPLATE_DETECT, ELEMENT_WEIGHTS.
  if nargin < 1 || isempty(rounds)
    rounds = 5;
  end
  here = fileparts(mfilename('fullpath'));
  addpath(fullfile(here, '..', 'pipeline'), fullfile(here, '..', 'pipeline', 'private'));
  if nargin < 2
    model = bench_face_model();
  end
  % A mining round searches by the template's own score: the model has no
  % calibration yet.
  if isfield(model, 'scoring')
    model = rmfield(model, 'scoring');
  end
  scenes = mining_scenes(model);
  options = {'threshold', -Inf, 'maxDetections', 400, 'rotations', [-1 0 1] * pi / model.O};
  old = getenv('KERNELS_THREADS');
  restore = onCleanup(@() setenv('KERNELS_THREADS', old));
  thread_counts = [1 8];
  printf('%d scenes, %.2f megapixels\n', numel(scenes), sum(cellfun(@numel, scenes)) / 1e6);
  printf('%8s %14s %14s %8s\n', 'threads', 'per scene s', 'in one go s', 'ratio');
  for j = 1:numel(thread_counts)
    setenv('KERNELS_THREADS', sprintf('%d', thread_counts(j)));
    separate = zeros(1, rounds);
    together = zeros(1, rounds);
    for k = 0:rounds
      t0 = tic;
      [want, wantFeatures] = per_scene(model, scenes, options);
      t = toc(t0);
      t0 = tic;
      [got, gotFeatures] = detect_scenes(model, scenes, options{:});
      u = toc(t0);
      if k > 0
        separate(k) = t;
        together(k) = u;
      end
    end
    same = isequal(got, want) && isequal(gotFeatures, wantFeatures);
    printf('%8d %14.2f %14.2f %7.2fx  results %s\n', thread_counts(j), median(separate), median(together), ...
           median(separate) / median(together), ifelse(same, 'the same', 'DIFFER'));
  end
end

function [dets, features] = per_scene(model, scenes, options)
  dets = cell(1, numel(scenes));
  features = dets;
  for k = 1:numel(scenes)
    [dets{k}, ~, features{k}] = template_detect(model, scenes{k}, options{:});
  end
end

function scenes = mining_scenes(model)
  % The main job's training faces at the working size with their mirror
  % images, blended into its background photographs as the mining round
  % blends them (seed 1 + 3).
  split = face_split(default_data_dir(), 50, 1);
  faces = crop_cells(split.faces, split.trainIdx);
  X = model.size(1);
  Y = model.size(2);
  train = cell(1, numel(faces));
  for k = 1:numel(faces)
    face = gray_image(faces{k}, 'bench', 'face');
    train{k} = full(resample_matrix(X, size(face, 1), 0, X) * face * resample_matrix(Y, size(face, 2), 0, Y).');
  end
  train = [train, cellfun(@double, mirror_images(train), 'UniformOutput', false)];
  photos = cellfun(@(p) gray_image(p(:, :, 1:min(3, size(p, 3) - (size(p, 3) == 2))), 'bench', 'photograph'), ...
                   split.background, 'UniformOutput', false);       % no alpha channel
  scenes = blended_scenes(photos, train, 2, model, 4);
end

function v = ifelse(c, a, b)
  if c
    v = a;
  else
    v = b;
  end
end
